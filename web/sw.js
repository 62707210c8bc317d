// The site's offline copy. Written by build.mjs, which fills in the cache's name (from a hash of the
// site's files, so that every new build installs a fresh copy) and the list of files. The page's
// requests are answered from the copy first and from the network for anything not in it.
'use strict';
const CACHE = 'korvane-__VERSION__';
const FILES = __FILES__;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

// The copies of older builds are deleted; the open pages are served from this one at once.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('korvane-') && name !== CACHE).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((copy) => copy || fetch(request)));
});
