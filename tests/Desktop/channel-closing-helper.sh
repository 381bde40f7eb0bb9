#!/bin/sh
# Stands in for plonko3-desktop: says it is ready, then closes its channel
# (its standard input and output) and runs on, as a helper that lost its
# window system but not its life would.
printf 'ready\n'
exec sleep 60 <&- >&-
