// player.js -- the page side of the browser build: the canvas (the launcher at its own
// size, the screen filling the page with its aspect kept), the keys, the pointer and
// touch queued for the kit, Web Audio, and the link's fragment:
//   #HAPPY%20{year}|ANNA%20AND%20TOM   a greeting (phrases split on |)
//   #midnight                          the cork pops at local midnight
//   #freeze=N                          from pass N on the canvas holds frame N
// joined with &. A card carries its own greeting's patterns and settings (#niva-card).
var Module = typeof Module !== 'undefined' ? Module : {};
(function() {
  'use strict';
  // PC scan codes of the kit's key table, by KeyboardEvent.code.
  var SCAN = {
    Escape: 1, Digit1: 2, Digit2: 3, Digit3: 4, Digit4: 5, Digit5: 6, Digit6: 7, Digit7: 8,
    Digit8: 9, Digit9: 10, Digit0: 11, Minus: 12, Equal: 13, Backspace: 14, Tab: 15, KeyQ: 16,
    KeyW: 17, KeyE: 18, KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24, KeyP: 25,
    BracketLeft: 26, BracketRight: 27, Enter: 28, ControlLeft: 29, KeyA: 30, KeyS: 31, KeyD: 32,
    KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36, KeyK: 37, KeyL: 38, Semicolon: 39, Quote: 40,
    Backquote: 41, ShiftLeft: 42, Backslash: 43, KeyZ: 44, KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48,
    KeyN: 49, KeyM: 50, Comma: 51, Period: 52, Slash: 53, ShiftRight: 54, NumpadMultiply: 55,
    AltLeft: 56, Space: 57, CapsLock: 58, F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65,
    F8: 66, F9: 67, F10: 68, NumLock: 69, ScrollLock: 70, Numpad7: 71, Numpad8: 72, Numpad9: 73,
    NumpadSubtract: 74, Numpad4: 75, Numpad5: 76, Numpad6: 77, NumpadAdd: 78, Numpad1: 79,
    Numpad2: 80, Numpad3: 81, Numpad0: 82, NumpadDecimal: 83, F11: 87, F12: 88, NumpadEnter: 156,
    ControlRight: 157, NumpadDivide: 181, AltRight: 184, Home: 199, ArrowUp: 200, PageUp: 201,
    ArrowLeft: 203, ArrowRight: 205, End: 207, ArrowDown: 208, PageDown: 209, Insert: 210, Delete: 211
  };
  // Keys the page keeps from the browser while the show has them.
  var KEEP = { Tab: 1, Space: 1, Enter: 1, NumpadEnter: 1, Backspace: 1, ArrowUp: 1, ArrowDown: 1,
               ArrowLeft: 1, ArrowRight: 1, Home: 1, End: 1, PageUp: 1, PageDown: 1, Escape: 1, KeyF: 1 };
  var AUDIO_TARGET = 6144;       // frames queued ahead, about 140 ms at 44,100 Hz
  var AUDIO_CAPACITY = 32768;

  var niva = Module.niva = {
    mode: 'none',                // 'launcher', 'screen'
    pass: -1,                    // the last pass presented
    presents: 0,                 // presents seen by the page
    frozen: false,
    frozenPass: -1,
    startRect: null,
    launcherScale: 1,
    audio: null,
    audioFrames: 0,              // mixed frames Web Audio has played
    wasFullscreen: false,
    launcherShownAt: 0,          // performance.now() when the launcher was first drawn
    started: false               // START pressed
  };
  Module.nivaEvents = [];
  var canvas, ctx, ring = null, ringRead = 0, ringCount = 0;

  function push(e) { Module.nivaEvents.push(e); }
  function mods(e) { return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0); }

  function layout() {
    if (!canvas) return;
    var vw = window.innerWidth, vh = window.innerHeight;
    var w, h;
    if (niva.mode === 'screen') {
      var s = Math.min(vw / canvas.width, vh / canvas.height);
      w = canvas.width * s; h = canvas.height * s;
    } else {
      w = canvas.width / niva.launcherScale; h = canvas.height / niva.launcherScale;
      var fit = Math.min(1, vw / w, vh / h);
      w *= fit; h *= fit;
    }
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.style.left = Math.round((vw - w) / 2) + 'px';
    canvas.style.top = Math.round((vh - h) / 2) + 'px';
  }

  function canvasPoint(e) {
    var r = canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) * canvas.width / r.width),
            Math.floor((e.clientY - r.top) * canvas.height / r.height)];
  }

  function onStart(p) {
    var r = niva.startRect;
    return niva.mode === 'launcher' && r && r[2] > 0 &&
           p[0] >= r[0] && p[0] < r[0] + r[2] && p[1] >= r[1] && p[1] < r[1] + r[3];
  }

  // The gesture that presses START: the sound starts and the page asks for full screen.
  function startGesture() {
    niva.started = true;
    startAudio();
    var el = document.documentElement;
    if (el.requestFullscreen && !document.fullscreenElement) {
      try {
        var p = el.requestFullscreen();
        if (p && p.catch) p.catch(function() {});
      } catch (err) {}
    }
  }

  function startAudio() {
    if (niva.audio) { if (niva.audio.state !== 'running') niva.audio.resume(); return; }
    var AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return;
    var ac;
    try { ac = new AC({ sampleRate: 44100 }); } catch (err) { try { ac = new AC(); } catch (err2) { return; } }
    niva.audio = ac;
    ring = [new Float32Array(AUDIO_CAPACITY), new Float32Array(AUDIO_CAPACITY)];
    var node = ac.createScriptProcessor(2048, 0, 2);
    node.onaudioprocess = function(ev) {
      var out = ev.outputBuffer, n = out.length;
      var l = out.getChannelData(0), r = out.getChannelData(1);
      var take = Math.min(n, ringCount);
      for (var i = 0; i < take; i++) {
        l[i] = ring[0][ringRead]; r[i] = ring[1][ringRead];
        ringRead = (ringRead + 1) % AUDIO_CAPACITY;
      }
      for (var j = take; j < n; j++) { l[j] = 0; r[j] = 0; }
      ringCount -= take;
      niva.audioFrames += take;
    };
    node.connect(ac.destination);
    niva.audioNode = node;
    if (ac.state !== 'running') ac.resume();
  }

  // Frames the kit may mix now (-1: no running context; the kit then mixes silently).
  // Another rate than 44,100 Hz (a browser that would not take it) plays the mix at the
  // context's rate by resampling each pushed chunk.
  niva.audioRoom = function() {
    var ac = niva.audio;
    if (!ac || ac.state !== 'running') return -1;
    var ratio = ac.sampleRate / 44100;
    return Math.max(0, Math.floor((AUDIO_TARGET - ringCount) / ratio));
  };
  niva.audioPush = function(samples, frames) {
    var ac = niva.audio, ratio = ac.sampleRate / 44100;
    var outFrames = Math.floor(frames * ratio);
    for (var i = 0; i < outFrames; i++) {
      if (ringCount >= AUDIO_CAPACITY) break;
      var k = ratio === 1 ? i : Math.min(frames - 1, Math.floor(i / ratio));
      var at = (ringRead + ringCount) % AUDIO_CAPACITY;
      ring[0][at] = samples[2 * k] / 32768;
      ring[1][at] = samples[2 * k + 1] / 32768;
      ringCount++;
    }
  };

  niva.showLauncher = function(pixels, w, h, scale, startRect) {
    niva.mode = 'launcher';
    niva.launcherScale = scale;
    niva.startRect = startRect;
    if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
    ctx.putImageData(new ImageData(new Uint8ClampedArray(pixels), w, h), 0, 0);
    canvas.style.imageRendering = 'auto';
    layout();
    if (!niva.launcherShownAt) {
      niva.launcherShownAt = performance.now();
      document.documentElement.setAttribute('data-launcher', 'shown');
    }
  };
  niva.hideLauncher = function() { niva.startRect = null; };
  niva.openScreen = function(w, h) {
    niva.mode = 'screen';
    niva.firstPass = null;
    latest = null;
    canvas.width = w; canvas.height = h;
    ctx.fillStyle = '#000'; ctx.fillRect(0, 0, w, h);
    layout();
  };
  niva.closeScreen = function() { niva.mode = 'none'; latest = null; };
  niva.setSmooth = function(smooth) {
    if (niva.mode === 'screen') canvas.style.imageRendering = smooth ? 'auto' : 'pixelated';
  };
  // The latest frame is put on the canvas once a display frame, in the browser's own
  // animation callback: passes come at 75 a second and displays most often at 60, so a
  // put per pass would copy frames nobody sees. The frame stays in the program's memory
  // (a view is made when it is put, since that memory may have grown meanwhile).
  var latest = null, drawAsked = false;
  function draw() {
    drawAsked = false;
    var f = latest;
    latest = null;
    if (!f || niva.mode !== 'screen') return;
    ctx.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, f.at, f.w * f.h * 4), f.w, f.h), 0, 0);
    if (f.frozen && !niva.frozen) { niva.frozen = true; niva.frozenPass = f.pass; }
  }
  niva.putFrame = function(at, w, h, pass, frozen) {
    if (w > 0) {
      latest = { at: at, w: w, h: h, pass: pass, frozen: frozen };
      if (!drawAsked) { drawAsked = true; requestAnimationFrame(draw); }
    }
    niva.pass = pass;
    niva.presents++;
    // Where the screen's pass clock began: the passes since then can never outrun it.
    if (niva.mode === 'screen' && !niva.firstPass) niva.firstPass = [pass, performance.now()];
  };
  var channel = null, waiting = [];
  niva.sleep = function(ms, wake) {
    if (ms >= 1) { setTimeout(wake, ms); return; }
    // Under a millisecond: one turn of the browser's loop, without a timer's clamp.
    if (!channel) {
      channel = new MessageChannel();
      channel.port1.onmessage = function() { var w = waiting.shift(); if (w) w(); };
    }
    waiting.push(wake);
    channel.port2.postMessage(0);
  };
  niva.message = function(caption, text) {
    var box = document.createElement('div');
    box.className = 'niva-message';
    var t = document.createElement('b'); t.textContent = caption;
    var p = document.createElement('p'); p.textContent = text;
    box.appendChild(t); box.appendChild(p);
    box.onclick = function() { box.remove(); };
    document.body.appendChild(box);
  };
  niva.ended = function() {
    // The show ended (Escape): the launcher again, as the page first showed it.
    if (document.fullscreenElement && document.exitFullscreen) {
      var p = document.exitFullscreen(); if (p && p.catch) p.catch(function() {});
    }
    location.reload();
  };

  function setUp() {
    canvas = document.getElementById('niva-canvas');
    ctx = canvas.getContext('2d', { alpha: false });
    window.addEventListener('resize', layout);
    window.addEventListener('keydown', function(e) {
      var code = SCAN[e.code] || 0;
      if (niva.mode === 'launcher' && !niva.started && (e.code === 'Enter' || e.code === 'NumpadEnter' || e.code === 'Space'))
        startGesture();
      if (code) push([1, code, mods(e), e.repeat ? 1 : 0]);
      var chars = Array.from(e.key || '');
      if (niva.mode === 'launcher' && chars.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey)
        push([6, chars[0].codePointAt(0)]);
      if (KEEP[e.code] && (niva.mode === 'launcher' || niva.mode === 'screen')) e.preventDefault();
    });
    window.addEventListener('keyup', function(e) {
      var code = SCAN[e.code] || 0;
      if (code) push([2, code, mods(e)]);
    });
    window.addEventListener('paste', function(e) {
      var text = (e.clipboardData && e.clipboardData.getData('text')) || '';
      Array.from(text.replace(/\r?\n/g, '|')).forEach(function(c) { push([6, c.codePointAt(0)]); });
      e.preventDefault();
    });
    canvas.addEventListener('pointerdown', function(e) {
      if (e.button !== 0) return;
      var p = canvasPoint(e);
      if (canvas.setPointerCapture) try { canvas.setPointerCapture(e.pointerId); } catch (err) {}
      push([3, p[0], p[1]]);
      e.preventDefault();
    });
    canvas.addEventListener('pointermove', function(e) { var p = canvasPoint(e); push([4, p[0], p[1]]); });
    canvas.addEventListener('pointerup', function(e) {
      if (e.button !== 0) return;
      var p = canvasPoint(e);
      if (onStart(p)) startGesture();
      push([5, p[0], p[1]]);
      e.preventDefault();
    });
    document.addEventListener('fullscreenchange', function() {
      if (document.fullscreenElement) niva.wasFullscreen = true;
      else if (niva.wasFullscreen && niva.mode === 'screen') push([7]);
    });
    layout();
  }

  // The link's fragment and the card's own settings, as the program's options.
  function options() {
    var args = ['--data', '/data'];
    var card = {};
    var tag = document.getElementById('niva-card');
    if (tag) { try { card = JSON.parse(tag.textContent || '{}') || {}; } catch (err) { card = {}; } }
    var greeting = null, midnight = !!card.midnight, freeze = null, cells = null;
    var hash = location.hash.replace(/^#/, '');
    hash.split('&').forEach(function(part) {
      if (!part) return;
      var text;
      try { text = decodeURIComponent(part); } catch (err) { text = part; }
      var m = /^freeze=(\d+)$/.exec(text);
      if (m) { freeze = m[1]; return; }
      if (text === 'midnight') { midnight = true; return; }
      greeting = greeting === null ? text : greeting + '&' + text;
    });
    if (greeting !== null) args.push('--greeting', greeting);
    else if (card.cells) cells = Uint8Array.from(atob(card.cells), function(c) { return c.charCodeAt(0); });
    if (midnight) args.push('--midnight');
    return { args: args, freeze: freeze, cells: cells };
  }

  // The arguments are read when the program is set up, before preRun; the files and
  // the environment exist only from preRun on.
  var chosen = options();
  Module.arguments = chosen.args;
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function() {
    ENV.HOME = '/home/web';
    if (chosen.freeze !== null) ENV.NIVAFLARE_FREEZE_FRAME = chosen.freeze;
    if (chosen.cells) {
      FS.mkdir('/card');
      FS.writeFile('/card/greeting.cells', chosen.cells);
    }
  });
  Module.print = function(text) { console.log(text); };
  Module.printErr = function(text) { console.warn(text); };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
  else setUp();
})();
