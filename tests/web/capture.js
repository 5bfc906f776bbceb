// The page of wave_capture built for the browser (tests/web/CMakeLists.txt):
// capture.html?sound=NAME waits for a key, then fetches sounds/NAME into the
// program's current folder and runs `wave_capture once NAME`. A browser lets
// Web Audio sound only after the user has done something on the page, hence
// the key. #status tells a test where it stands through data-state:
//   waiting  the page waits for a key
//   playing  the program runs
//   ended    the program has returned; data-exit holds its status
//   aborted  the program stopped on an error; the text says which
// A sound that cannot be fetched is left out of the file system, so the
// program meets a missing file as the game would.
'use strict';

(function () {
  var status = document.getElementById('status');
  var name = new URLSearchParams(window.location.search).get('sound') || '';
  var output = [];

  function show(state, text) {
    status.dataset.state = state;
    status.textContent = text;
  }

  function fetchSound() {
    return fetch('sounds/' + encodeURIComponent(name))
      .then(function (response) {
        return response.ok ? response.arrayBuffer().then(function (bytes) { return new Uint8Array(bytes); }) : null;
      })
      .catch(function () {
        return null;
      });
  }

  function runProgram(bytes) {
    window.Module = {
      arguments: ['once', name],
      preRun: [function () {
        if (bytes) window.Module.FS.writeFile(name, bytes);
      }],
      print: function (line) { output.push(line); },
      printErr: function (line) { output.push(line); },
      onExit: function (code) {
        status.dataset.exit = String(code);
        show('ended', 'wave_capture once ' + name + ' ended with status ' + code + '.\n' + output.join('\n'));
      },
      onAbort: function (what) {
        show('aborted', 'wave_capture stopped on an error: ' + what + '\n' + output.join('\n'));
      }
    };
    var script = document.createElement('script');
    script.src = 'wave_capture.js';
    document.body.appendChild(script);
  }

  function start() {
    document.removeEventListener('keydown', start);
    show('playing', 'Playing ' + name + '.');
    fetchSound().then(runProgram);
  }

  if (!window.crossOriginIsolated) {
    show('aborted', 'The page is not cross-origin isolated: serve it with tools/web/serve.py.');
    return;
  }
  document.addEventListener('keydown', start);
  show('waiting', 'Press a key to play ' + name + '.');
})();
