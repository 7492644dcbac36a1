#!/bin/sh
# Stands in for pkexec in test builds: invoked as `privilege-stand-in.sh /bin/sh -c '<command>'`.
#
# The outcome is chosen by the test in an outcome file, by default "privilege-outcome" next to
# the build's location root (found from the plug-in folder path in the command), or the file
# named by $CORVANE_PRIVILEGE_OUTCOME_FILE:
#
#   run             run the command with /bin/sh -c (also when there is no outcome file)
#   dismiss         the user closed the password dialog: exit 126, run nothing
#   fail MESSAGE    the step failed: MESSAGE on stderr, exit 1, run nothing
#
# Every call appends one line, "<outcome> <command>", to "privilege-calls.log" beside the
# outcome file, so a test can tell whether and how often the step ran.
set -u

if [ "$#" -ne 3 ] || [ "$1" != /bin/sh ] || [ "$2" != -c ]; then
  echo "privilege-stand-in: expected /bin/sh -c COMMAND, got: $*" >&2
  exit 2
fi
command=$3

# The location root is what comes before /Library/OFX/Plugins in the first quoted path.
root=$(printf '%s\n' "$command" | sed -n "s|.*'\\([^']*\\)/Library/OFX/Plugins[^']*'.*|\\1|p" | head -n 1)

# A command for the real system folders is never run from a test build.
if [ -z "$root" ]; then
  echo "privilege-stand-in: refusing a command outside a location root: $command" >&2
  exit 1
fi

outcome_file=${CORVANE_PRIVILEGE_OUTCOME_FILE:-$(dirname "$root")/privilege-outcome}
outcome=run
if [ -f "$outcome_file" ]; then
  outcome=$(head -n 1 "$outcome_file")
fi
printf '%s %s\n' "${outcome%% *}" "$command" >>"$(dirname "$outcome_file")/privilege-calls.log"

case "$outcome" in
  run | "")
    exec /bin/sh -c "$command"
    ;;
  dismiss)
    echo "Request dismissed" >&2
    exit 126
    ;;
  fail | fail\ *)
    message=${outcome#fail}
    message=${message# }
    echo "${message:-privileged step failed}" >&2
    exit 1
    ;;
  *)
    echo "privilege-stand-in: unknown outcome '$outcome' in $outcome_file" >&2
    exit 2
    ;;
esac
