#!/usr/bin/env python3
"""Stands in for macOS's osascript in tests: `osascript-stand-in.py -e LINE`.

Appends its arguments as one JSON line to $CORVANE_OSASCRIPT_LOG, then plays the outcome named by
$CORVANE_OSASCRIPT_OUTCOME:

  run (default)  take the shell command out of `do shell script "..." with administrator
                 privileges`, undo the AppleScript string escapes and run it with /bin/sh -c
  cancel         what osascript says when the password dialog is dismissed, exit 1
  fail MESSAGE   MESSAGE on stderr, exit 1
  wait PATH      wait until PATH exists, then run
  signal         end by SIGKILL
"""
import json
import os
import signal
import subprocess
import sys
import time

PREFIX = 'do shell script "'
SUFFIX = '" with administrator privileges'

args = sys.argv[1:]
log = os.environ.get("CORVANE_OSASCRIPT_LOG")
if log:
    with open(log, "a", encoding="utf-8", errors="surrogateescape") as out:
        out.write(json.dumps(args, ensure_ascii=False) + "\n")

outcome = os.environ.get("CORVANE_OSASCRIPT_OUTCOME", "run")
if outcome == "cancel":
    sys.stderr.write("0:340: execution error: User canceled. (-128)\n")
    sys.exit(1)
if outcome.startswith("fail "):
    sys.stderr.write(outcome[len("fail "):])
    sys.exit(1)
if outcome == "signal":
    os.kill(os.getpid(), signal.SIGKILL)
if outcome.startswith("wait "):
    while not os.path.exists(outcome[len("wait "):]):
        time.sleep(0.02)

if len(args) != 2 or args[0] != "-e" or not args[1].startswith(PREFIX) or not args[1].endswith(SUFFIX):
    sys.stderr.write("osascript stand-in: unexpected arguments\n")
    sys.exit(2)
body = args[1][len(PREFIX):-len(SUFFIX)]
command, escaped = [], False
for c in body:
    if escaped:
        command.append(c)
        escaped = False
    elif c == "\\":
        escaped = True
    elif c == '"':
        sys.stderr.write("osascript stand-in: unescaped double quote in the string\n")
        sys.exit(2)
    else:
        command.append(c)
result = subprocess.run(["/bin/sh", "-c", "".join(command)])
sys.exit(result.returncode)
