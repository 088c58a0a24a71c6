# Sourced by the tools that run the program or other long work: an interruption (Ctrl+C,
# SIGTERM, SIGHUP) is handed on to the child that is running, the script waits for it to end
# and only then exits (with 128 + the signal), so its EXIT trap (display.sh's Xvfb, a tool's
# work folder) runs after the child, never under it. Without a child running, the script
# exits at once.

quillmoor_child=""
quillmoor_stopped=""

quillmoor_interrupted() {
  quillmoor_stopped=$1
  # No return here: in a trap it would return from the function the script was in.
  if [ -n "$quillmoor_child" ]; then
    # A hang-up asks what SIGTERM asks; the program stops its capture, complete, on SIGTERM.
    kill -s "${1/HUP/TERM}" "$quillmoor_child" 2>/dev/null || true
  else
    exit $((128 + $(kill -l "$1")))
  fi
}

trap 'quillmoor_interrupted INT' INT
trap 'quillmoor_interrupted TERM' TERM
trap 'quillmoor_interrupted HUP' HUP

# Runs a command as the script's one child and returns its exit status. The command starts
# with Ctrl+C's default action and the script's standard input back: a shell without job
# control starts a child in the background with SIGINT ignored, reading /dev/null.
run_child() {
  env --default-signal=INT,QUIT "$@" <&0 &
  quillmoor_child=$!
  local status=0
  # wait returns early whenever a trapped signal comes; the child's own status is only
  # known once it has gone.
  while wait "$quillmoor_child" && status=0 || status=$?; kill -0 "$quillmoor_child" 2>/dev/null; do
    :
  done
  wait "$quillmoor_child" 2>/dev/null && status=0 || status=$?
  quillmoor_child=""
  return "$status"
}

# When an interruption has stopped the script's work: exits with 128 + its signal.
exit_if_interrupted() {
  if [ -n "$quillmoor_stopped" ]; then
    exit $((128 + $(kill -l "$quillmoor_stopped")))
  fi
}
