#!/bin/sh
# Stands in for plonko3-desktop: says it is ready, then never reads a line
# the game sends (its input stays open, as a hung helper's would).
printf 'ready\n'
exec sleep 60
