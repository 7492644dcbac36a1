#!/bin/sh
# Stands in for pkexec in tests: `pkexec-stand-in.sh /bin/sh -c COMMAND`. The outcome comes from
# $CORVANE_PKEXEC_OUTCOME:
#   run (default)  run the command
#   dismiss        the user closed the authentication dialog: exit 126, run nothing
#   fail MESSAGE   MESSAGE on stderr, exit 127, run nothing
case "${CORVANE_PKEXEC_OUTCOME:-run}" in
  dismiss) exit 126 ;;
  fail\ *)
    printf '%s' "${CORVANE_PKEXEC_OUTCOME#fail }" >&2
    exit 127
    ;;
esac
exec "$@"
