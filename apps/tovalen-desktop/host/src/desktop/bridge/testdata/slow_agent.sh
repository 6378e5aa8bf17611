#!/bin/sh
# A stand-in agent program that takes its time: it reads the work order, notes that it started
# (the file $SLOW_AGENT_STARTED) and waits until the file $SLOW_AGENT_RELEASE exists (at most
# a minute), then ends without writing anything.
cat > /dev/null
: > "$SLOW_AGENT_STARTED"
i=0
while [ ! -e "$SLOW_AGENT_RELEASE" ] && [ $i -lt 1200 ]; do
  sleep 0.05
  i=$((i + 1))
done
