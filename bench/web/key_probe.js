// Key to screen, timed inside the page, the same way on every bench page:
// from a d or a key's keydown event (its timeStamp) to the animation frame
// whose drawing shows the lone white cross below the read-out moved one pixel
// that way (performance.now() as that frame's callback begins). It sees the
// pages as WebGL is given them: each 320 x 200 texture upload is searched for
// the cross, and each draw shows the last upload. Loaded before the program,
// so that the program's animation frames come through it.
'use strict';

(function () {
  var width = 320, height = 200, firstRow = 32;  // below the read-out's four text rows
  var probe = window.qmKeyProbe = {
    samples: [],   // ms from each key to the frame that drew its move
    shown: null,   // the cross's box as last drawn; null while no lone box is seen
    uploaded: null,
    draws: 0,
    pending: null,
    frameStart: 0
  };

  var request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = function (callback) {
    return request(function (time) {
      probe.frameStart = performance.now();
      callback(time);
    });
  };

  window.addEventListener('keydown', function (event) {
    if (event.key !== 'd' && event.key !== 'a') return;
    probe.pending = { stamp: event.timeStamp, from: probe.shown, step: event.key === 'd' ? 1 : -1 };
  }, true);

  // The bounding box of the white pixels below the read-out, with their count.
  function whiteBox(pixels) {
    var box = null;
    for (var y = firstRow; y < height; y++) {
      for (var x = 0, i = y * width * 4; x < width; x++, i += 4) {
        if (pixels[i] !== 255 || pixels[i + 1] !== 255 || pixels[i + 2] !== 255) continue;
        if (!box) box = { left: x, right: x, top: y, bottom: y, count: 0 };
        if (x < box.left) box.left = x;
        if (x > box.right) box.right = x;
        box.bottom = y;
        box.count += 1;
      }
    }
    return box;
  }

  function movedBy(from, to, step) {
    return from !== null && to !== null && to.left === from.left + step && to.right === from.right + step &&
      to.top === from.top && to.bottom === from.bottom && to.count === from.count;
  }

  function afterUpload(args) {
    var pixels = args[8];
    if (args.length === 9 && args[4] === width && args[5] === height && pixels && pixels.length >= width * height * 4)
      probe.uploaded = whiteBox(pixels);
  }

  function afterDraw() {
    probe.draws += 1;
    probe.shown = probe.uploaded;
    var pending = probe.pending;
    if (pending && movedBy(pending.from, probe.shown, pending.step)) {
      probe.samples.push(probe.frameStart - pending.stamp);
      probe.pending = null;
    }
  }

  function follow(prototype, name, after) {
    var original = prototype[name];
    prototype[name] = function () {
      var result = original.apply(this, arguments);
      after(arguments);
      return result;
    };
  }

  [window.WebGLRenderingContext, window.WebGL2RenderingContext].forEach(function (kind) {
    if (!kind) return;
    follow(kind.prototype, 'texSubImage2D', afterUpload);
    follow(kind.prototype, 'drawArrays', afterDraw);
  });
})();
