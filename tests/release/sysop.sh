# What a sysop does with a release, in shell functions for scripts/release
# --check: a two-caller game to a win through the door, the daily
# maintenance, a look at the bulletins and the log, and a league game
# between two boards. Each function fails
# (returns non-zero, saying why on standard error) at the first surprise.

# The fleet every caller places: each ship along a row from column A.
sysop_fleet='0a\rj\r2a\rj\r4a\rj\r6a\rj\r'
sysop_holes="0a 0b 2a 2b 2c 4a 4b 4c 4d 6a 6b 6c 6d 6e"

sysop_fail() { echo "check: $*" >&2; return 1; }

# sysop_door DATA RUN NAME KEYS: one visit of caller NAME on his own node,
# started by the BBS in DATA with a DOOR32.SYS on standard input/output.
# RUN is how to start the door ("./salvo", "qemu-arm-static ./salvo" ...).
sysop_door() {
  local data=$1 run=$2 name=$3 keys=$4 node=$1/node-$3
  mkdir -p "$node"
  printf '0\r\n0\r\n38400\r\nRelease check\r\n1\r\n%s\r\n%s\r\n20\r\n60\r\n1\r\n1\r\n' "$name" "$name" >"$node/DOOR32.SYS"
  # shellcheck disable=SC2086  # RUN is a command with its arguments
  (cd "$data" && printf "\r\r${keys}Q\r" | timeout 60 $run "$node/DOOR32.SYS" >"$node/screen.out" 2>&1) ||
    sysop_fail "$name's visit ended with status $? (screen: $node/screen.out)"
}

# sysop_game DATA RUN: ALICE starts a game, BOB joins it, ALICE sinks BOB's
# whole fleet on her next visit.
sysop_game() {
  local data=$1 run=$2 shots="M\r1\r" h
  for h in $sysop_holes; do shots="$shots$h\r\r"; done
  sysop_door "$data" "$run" ALICE "B\r$sysop_fleet\r" &&
    sysop_door "$data" "$run" BOB "J\r\r$sysop_fleet\r" &&
    sysop_door "$data" "$run" ALICE "$shots\r" || return 1
  sed $'s/\e\\[[0-9;]*[A-Za-z]//g' "$data/node-ALICE/screen.out" |
    grep -q "Congratulations!  You just sunk all of BOB's broadsides !" ||
    sysop_fail "ALICE's last shot did not win (screen: $data/node-ALICE/screen.out)" || return 1
  grep -q "^ALICE sank all of BOB's Broadsides on " "$data/SALVO.SCR" ||
    sysop_fail "no win in the score file $data/SALVO.SCR"
}

# sysop_after_maintenance DATA: the state a maintenance run leaves after
# sysop_game: the finished game gone, both bulletins with the hall of fame,
# a log that says the run completed.
sysop_after_maintenance() {
  local data=$1
  [ ! -e "$data/SALVO.001" ] || sysop_fail "the finished game SALVO.001 is still there" || return 1
  grep -q -- "- Broadside Daily Maintenance completed -" "$data/SALVOMNT.LOG" ||
    sysop_fail "the log does not say the run completed: $data/SALVOMNT.LOG" || return 1
  local bulletin
  for bulletin in SALVOBUL.ASC SALVOBUL.ANS; do
    grep -q "ALICE sank all of BOB's Broadsides on " "$data/$bulletin" ||
      sysop_fail "no hall of fame in $data/$bulletin" || return 1
  done
  grep -q $'\e\\[' "$data/SALVOBUL.ANS" || sysop_fail "no colour in the ANSI bulletin" || return 1
  if grep -q $'\e' "$data/SALVOBUL.ASC"; then sysop_fail "colour codes in the ASCII bulletin"; fi
}

# sysop_check DATA MNT: salvomnt --check in DATA (MNT is how to start the
# maintenance there) finds the board sound, says so in its one summary
# line, and leaves every file as it was.
sysop_check() {
  local data=$1 mnt=$2 before after out status=0
  before=$(cd "$data" && ls -lAR --full-time && ls -ld --full-time .)
  # shellcheck disable=SC2086  # MNT is a command with its arguments
  out=$(cd "$data" && $mnt --check 2>&1) || status=$?
  after=$(cd "$data" && ls -lAR --full-time && ls -ld --full-time .)
  [ "$status" = 0 ] || sysop_fail "salvomnt --check in $data ended with status $status: $out" || return 1
  case $out in
    *"Checked "*": all sound"*) ;;
    *) sysop_fail "salvomnt --check in $data said: $out" || return 1 ;;
  esac
  [ "$before" = "$after" ] || sysop_fail "salvomnt --check changed $data: $(diff <(echo "$before") <(echo "$after"))"
}

# sysop_net_path SPELL PATH: PATH as the board's programs write it: as it is,
# or, for SPELL "windows", as Wine's drive Z: shows it to a Windows program.
sysop_net_path() {
  if [ "$1" = windows ]; then printf 'Z:%s' "$2" | tr / '\\'; else printf '%s' "$2"; fi
}

# sysop_flow_lines FLOW SPELL: every line of the flow file FLOW lists a
# packet, to be deleted once sent, by the whole path as the board's system
# writes it ("^/..." or "^Z:\...").
sysop_flow_lines() {
  local flow=$1 spell=$2 line path want='^/*'
  [ "$spell" = windows ] && want='^Z:\\*'
  [ -s "$flow" ] || sysop_fail "no flow file $flow" || return 1
  while IFS= read -r line; do
    line=${line%$'\r'}
    # shellcheck disable=SC2053  # $want is a pattern
    [[ $line == $want ]] || sysop_fail "$flow lists \"$line\", not a whole path of its system" || return 1
    path=${line#^}
    [ "$spell" = windows ] && path=$(printf '%s' "${path#Z:}" | tr '\\' /)
    [ -f "$path" ] || sysop_fail "$flow lists $path, which is not there" || return 1
  done <"$flow"
}

# sysop_binkd_conf DATA ADDRESS PORT SPELL: binkd.conf for the board in DATA
# as the leagues chapter has it, its folders beside DATA, in DATA.binkd.conf.
# The hub (1:100/1) answers on PORT and runs the exchange on receipt; the
# member calls it. For SPELL "windows" the member's flow files name Windows
# paths, which binkd for Windows opens as they are: binkd here is told how
# Wine's drive Z: maps to its own.
sysop_binkd_conf() {
  local data=$1 address=$2 port=$3 spell=$4
  mkdir -p "$data-outb" "$data-inb" "$data.insecure" "$data.partial"
  {
    printf 'domain testlg %s 1\naddress %s@testlg\nsysname "Release check"\nsysop "Sysop"\n' "$data-outb" "$address"
    printf 'location "Loopback"\nnodeinfo 115200,TCP,BINKP\nlog %s.binkd.log\nloglevel 4\nconlog 0\n' "$data"
    printf 'pid-file %s.binkd.pid\ninbound %s-inb\ninbound-nonsecure %s.insecure\ntemp-inbound %s.partial\n' \
      "$data" "$data" "$data" "$data"
    printf 'oport %s\n' "$port"
    if [ "$address" = 1:100/1 ]; then
      printf 'iport %s\nlisten 127.0.0.1\nnode 1:100/2@testlg - S3cretAnn\n' "$port"
      printf 'exec "%s -d %s run" *.sbl\n' "$data/salvonet" "$data"
    else
      printf 'node 1:100/1@testlg 127.0.0.1:%s S3cretAnn\n' "$port"
    fi
    if [ "$spell" = windows ]; then printf 'ftrans "Z:\\\\" "/"\nftrans "\\\\" "/"\n'; fi
  } >"$data.binkd.conf"
}

# sysop_poll MEMBER: the member's binkd calls the hub once: what each has
# for the other goes across, and the flow files are emptied.
sysop_poll() {
  local member=$1
  timeout 60 binkd -p -P 1:100/1@testlg "$member.binkd.conf" >>"$member.poll.out" 2>&1 ||
    sysop_fail "the member's binkd ended with status $? (log: $member.binkd.log)"
}

# sysop_league HUB HUBNET MEMBER DOOR NET SPELL: a league of two boards as
# the leagues chapter sets it up, over Debian's binkd on a loopback port.
# HUB is a Linux board's data folder (HUBNET starts its salvonet there), its
# binkd a daemon; MEMBER the data folder of the archive under check (DOOR
# and NET start its door and salvonet; SPELL "windows" when they are Windows
# programs, whose league file then names its folders as Windows does, and
# whose binkd stands in for binkd for Windows). ANN begins a league game on
# the member, BOB joins it on the hub, and at her next log-on ANN is told it
# is her move.
sysop_league() {
  local hub=$1 member=$3 port status=0
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  sysop_binkd_conf "$hub" 1:100/1 "$port" - && sysop_binkd_conf "$member" 1:100/2 "$port" "$6" || return 1
  binkd -D "$hub.binkd.conf" >"$hub.daemon.out" 2>&1 || sysop_fail "the hub's binkd did not start" || return 1
  for _ in $(seq 100); do [ -s "$hub.binkd.pid" ] && break; sleep 0.1; done
  sysop_league_game "$@" || status=1
  kill "$(cat "$hub.binkd.pid")" 2>/dev/null
  return $status
}

# sysop_league_game: the game of sysop_league, its mailers running.
sysop_league_game() {
  local hub=$1 hubnet=$2 member=$3 door=$4 net=$5 spell=$6 end=$'\n'
  printf 'League TESTLG\nAddress 1:100/1\nBoard HUB\nHub 1:100/1\nOutbound %s\nInbound %s\nMember 1:100/2\n' \
    "$hub-outb" "$hub-inb" >"$hub/SALVO.NET"
  [ "$spell" = windows ] && end=$'\r\n'
  printf 'League TESTLG%sAddress 1:100/2%sBoard ANNS%sHub 1:100/1%sOutbound %s%sInbound %s%s' "$end" "$end" "$end" \
    "$end" "$(sysop_net_path "$spell" "$member-outb")" "$end" "$(sysop_net_path "$spell" "$member-inb")" "$end" \
    >"$member/SALVO.NET"
  # shellcheck disable=SC2086  # HUBNET and NET are commands with their arguments
  sysop_door "$member" "$door" ANN "B\rO\r$sysop_fleet\r" &&
    (cd "$member" && $net run >"$member.net.out" 2>&1) || sysop_fail "the member's exchange: $member.net.out" || return 1
  sysop_flow_lines "$member-outb/00640001.flo" "$spell" && sysop_poll "$member" || return 1
  # (binkd's exec has run the hub's exchange on receipt; cron's run comes
  # after it.)
  (cd "$hub" && $hubnet run >"$hub.net.out" 2>&1) || sysop_fail "the hub's exchange: $hub.net.out" || return 1
  [ ! -e "$member-outb/00640001.flo" ] || [ ! -s "$member-outb/00640001.flo" ] ||
    sysop_fail "binkd sent nothing of the member's flow file (log: $member.binkd.log)" || return 1
  sysop_door "$hub" ./salvo BOB "J\r\r$sysop_fleet\r\r" || return 1
  grep -q 'Join League Game \[ 101 \] against (ANN of ANNS)' "$hub/node-BOB/screen.out" ||
    sysop_fail "BOB was not offered ANN's league game (screen: $hub/node-BOB/screen.out)" || return 1
  # shellcheck disable=SC2086
  (cd "$hub" && $hubnet run >"$hub.net.out" 2>&1) &&
    sysop_flow_lines "$hub-outb/00640002.flo" - && sysop_poll "$member" &&
    (cd "$member" && $net run >"$member.net.out" 2>&1) || sysop_fail "the exchange back: $member.net.out" || return 1
  sysop_door "$member" "$door" ANN "" || return 1
  grep -q "Yo! It's your move in league game: 101, that's it." "$member/node-ANN/screen.out" ||
    sysop_fail "ANN was not told of her move (screen: $member/node-ANN/screen.out)"
}
