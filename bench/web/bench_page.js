// The bench pages' starter: bench.html?program=NAME runs NAME.js (game_bench
// or floor_bench) as the game's own page runs the game, the four sounds in its
// current folder, and gives the driver (tests/web/web_bench.py) what it reads:
// qmBench.frames(), the frames the program's worker has counted (null until
// the program runs), and qmBench.ended, why the program stopped, if it has.
'use strict';

(function () {
  var program = new URLSearchParams(window.location.search).get('program');
  var bench = window.qmBench = {
    ended: null,
    frames: function () {
      var count = window.Module && window.Module._qm_bench_frames;
      return bench.running && count ? count() : null;
    },
    running: false
  };

  function fetchSound(name) {
    return fetch('sounds/' + name).then(function (response) {
      return response.arrayBuffer().then(function (bytes) {
        return { name: name, bytes: new Uint8Array(bytes) };
      });
    });
  }

  function start(sounds) {
    window.Module = {
      canvas: document.getElementById('canvas'),
      preRun: [function () {
        var fs = window.Module.FS;
        fs.mkdir('/game');
        sounds.forEach(function (sound) {
          fs.writeFile('/game/' + sound.name, sound.bytes);
        });
        fs.chdir('/game');
      }],
      onRuntimeInitialized: function () { bench.running = true; },
      onExit: function (status) { bench.ended = 'exit status ' + status; },
      onAbort: function (what) { bench.ended = 'abort: ' + what; }
    };
    var script = document.createElement('script');
    script.src = program + '.js';
    document.body.appendChild(script);
  }

  if (!window.crossOriginIsolated) bench.ended = 'the page is not cross-origin isolated';
  else if (!/^[a-z_]+$/.test(program || '')) bench.ended = 'no program named in the address';
  else Promise.all(['sun.ogg', 'incl.ogg', 'wh.ogg', 'ewh.ogg'].map(fetchSound)).then(start, function (error) {
    bench.ended = 'the sounds could not be fetched: ' + error;
  });
})();
