// dup() for the renderer under Node, as POSIX has it: a second descriptor for the same open
// file, sharing its offset, the file closed with the last of them. Emscripten 3.1.6 opens
// the path again with the first one's flags instead, which fails on a file made with
// O_CREAT|O_EXCL (every output's hidden temporary) and gives the copy an offset of its own.
mergeInto(LibraryManager.library, {
  __syscall_dup__deps: ['$FS', '$SYSCALLS'],
  __syscall_dup: function(fd) {
    try {
      var old = SYSCALLS.getStreamFromFD(fd);
      if (!FS.closeOneOfShared) {
        var closeFile = FS.close;
        FS.closeOneOfShared = true;
        FS.close = function(stream) {
          var file = stream.sharedFile;
          if (file && --file.count > 0) {
            FS.closeStream(stream.fd);
            return;
          }
          closeFile(stream);
        };
      }
      if (!old.sharedFile) {
        old.sharedFile = { count: 1 };
      }
      old.sharedFile.count++;
      var copy = Object.create(old);
      copy.fd = FS.nextfd();
      Object.defineProperty(copy, 'position', {
        get: function() { return old.position; },
        set: function(value) { old.position = value; },
        enumerable: true
      });
      FS.streams[copy.fd] = copy;
      return copy.fd;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  }
});
