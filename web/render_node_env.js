// The renderer under Node sees the machine's environment (NIVAFLARE_CARD_PLAYER, TMPDIR,
// HOME, PATH ...) as the desktop's does; Emscripten's own is a fixed few made-up names.
Module['preRun'] = [].concat(Module['preRun'] || [], function() {
  Object.assign(ENV, process.env);
});
