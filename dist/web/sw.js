// Quellmarch's service worker. Copyright 2026 Quellmarch developers; Expat
// licence (licenses/quellmarch/copyright).
//
// The game's threads share memory, which a browser allows only to a page that
// is cross-origin isolated: served with Cross-Origin-Opener-Policy: same-origin
// and Cross-Origin-Embedder-Policy: require-corp. On a host that does not send
// them, this worker adds them to the game's own files, and to nothing else of
// the site; the page registers it and reloads once (page.js). Each of those
// files is checked against the server on every load, whatever caching rules
// the host gives, so that a game replaced on the site loads whole: never an
// old script with a new WebAssembly. Every other request passes untouched.

'use strict';

// The game's files, as the zip lays them out beside this worker; './' is the folder's own address.
var gameFiles = ['./', 'index.html', 'page.js', 'quellmarch.js', 'quellmarch.wasm', 'quellmarch.worker.js',
                 'icon.png', 'sounds/sun.ogg', 'sounds/incl.ogg', 'sounds/wh.ogg', 'sounds/ewh.ogg'];
var gamePaths = gameFiles.map(function (name) {
  return new URL(name, self.location.href).pathname;
});

self.addEventListener('install', function () {
  self.skipWaiting();
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

function isolated(response) {
  // An opaque, redirect or error response has no headers to change.
  if (response.status === 0) return response;
  var headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers: headers });
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin || gamePaths.indexOf(url.pathname) < 0) return;
  // A request the browser may only answer from its cache must not go to the network.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(fetch(new Request(request, { cache: 'no-cache' })).then(isolated));
});
