# Sourced by the run and test scripts: makes sure there is a display and a GL 4.6
# driver with bindless textures, starting Xvfb and picking the software driver
# only when the machine has none of its own.

if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
  XDG_RUNTIME_DIR=/tmp/quillmoor-runtime-$(id -u)
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi

# -noreset: by default the server resets whenever its last client leaves, and refuses a
# client that connects meanwhile, which breaks tests that start one program after another.
# -displayfd: the server picks a free display itself and writes its number, so scripts
# started at the same moment (the parts of a shared capture) never pick the same one.
# setsid: Ctrl+C goes to the terminal's whole process group, and the server would end at
# once, under the program still drawing on it; the EXIT trap ends it after the program.
QUILLMOOR_XVFB_PID=""
quillmoor_stop_xvfb() {
  if [ -n "$QUILLMOOR_XVFB_PID" ]; then
    kill "$QUILLMOOR_XVFB_PID" 2>/dev/null || true
    wait "$QUILLMOOR_XVFB_PID" 2>/dev/null || true
    QUILLMOOR_XVFB_PID=""
  fi
}
if [ -z "${DISPLAY:-}" ]; then
  QUILLMOOR_XVFB_NUMBER=$(mktemp)
  setsid Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp -noreset 5>"$QUILLMOOR_XVFB_NUMBER" >/dev/null 2>&1 &
  QUILLMOOR_XVFB_PID=$!
  trap quillmoor_stop_xvfb EXIT
  for _ in $(seq 1 100); do
    [ -s "$QUILLMOOR_XVFB_NUMBER" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$QUILLMOOR_XVFB_NUMBER")"
  rm -f "$QUILLMOOR_XVFB_NUMBER"
  for _ in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  echo "No display: running under Xvfb on $DISPLAY."
fi

# Zink chosen through GALLIUM_DRIVER runs under the plain software loader, which never
# puts its frames into the window (screenshots come out black); the loader override
# makes it present through its own Vulkan window path instead.
if [ -n "${LIBGL_ALWAYS_SOFTWARE:-}" ] && [ "${GALLIUM_DRIVER:-}" = zink ]; then
  export MESA_LOADER_DRIVER_OVERRIDE=zink
fi

gl_ready() {
  local info
  info=$(glxinfo 2>/dev/null) || return 1
  grep -q "core profile version string: 4\.6" <<<"$info" && grep -q "GL_ARB_bindless_texture" <<<"$info"
}

if ! gl_ready; then
  export LIBGL_ALWAYS_SOFTWARE=1 MESA_LOADER_DRIVER_OVERRIDE=zink
  if gl_ready; then
    echo "No GL 4.6 driver with bindless textures: using the software driver (zink over lavapipe)."
  else
    echo "Warning: no GL 4.6 driver with GL_ARB_bindless_texture was found." >&2
  fi
fi
