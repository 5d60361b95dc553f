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

# sysop_carry FLOW INBOUND SPELL: the mailer's part, by hand: every packet
# the flow file lists goes into INBOUND, and the flow file and the packets
# are gone. Each line must name its packet by the whole path as the board's
# system writes it ("^/..." or "^Z:\...").
sysop_carry() {
  local flow=$1 inbound=$2 spell=$3 line path want='^/*'
  [ "$spell" = windows ] && want='^Z:\\*'
  [ -f "$flow" ] || sysop_fail "no flow file $flow" || return 1
  while IFS= read -r line; do
    line=${line%$'\r'}
    # shellcheck disable=SC2053  # $want is a pattern
    [[ $line == $want ]] || sysop_fail "$flow lists \"$line\", not a whole path of its system" || return 1
    path=${line#^}
    [ "$spell" = windows ] && path=$(printf '%s' "${path#Z:}" | tr '\\' /)
    cp "$path" "$inbound/" && rm "$path" || sysop_fail "$flow lists $path, which cannot be carried" || return 1
  done <"$flow"
  rm "$flow"
}

# sysop_league HUB HUBNET MEMBER DOOR NET SPELL: a league of two boards as
# the leagues chapter sets it up, with the mailer's part done by hand. HUB
# is a Linux board's data folder (HUBNET starts its salvonet there), MEMBER
# the data folder of the archive under check (DOOR and NET start its door
# and salvonet; SPELL "windows" when they are Windows programs, whose league
# file then names its folders as Windows does). ANN begins a league game on
# the member, BOB joins it on the hub, and at her next log-on ANN is told
# it is her move.
sysop_league() {
  local hub=$1 hubnet=$2 member=$3 door=$4 net=$5 spell=$6 end=$'\n'
  mkdir -p "$hub.out" "$hub.in" "$member.out" "$member.in"
  printf 'League TESTLG\nAddress 1:100/1\nBoard HUB\nHub 1:100/1\nOutbound %s\nInbound %s\nMember 1:100/2\n' \
    "$hub.out" "$hub.in" >"$hub/SALVO.NET"
  [ "$spell" = windows ] && end=$'\r\n'
  printf 'League TESTLG%sAddress 1:100/2%sBoard ANNS%sHub 1:100/1%sOutbound %s%sInbound %s%s' "$end" "$end" "$end" \
    "$end" "$(sysop_net_path "$spell" "$member.out")" "$end" "$(sysop_net_path "$spell" "$member.in")" "$end" \
    >"$member/SALVO.NET"
  # shellcheck disable=SC2086  # HUBNET and NET are commands with their arguments
  sysop_door "$member" "$door" ANN "B\rO\r$sysop_fleet\r" &&
    (cd "$member" && $net run >"$member.net.out" 2>&1) || sysop_fail "the member's exchange: $member.net.out" || return 1
  sysop_carry "$member.out/00640001.flo" "$hub.in" "$spell" &&
    (cd "$hub" && $hubnet run >"$hub.net.out" 2>&1) || sysop_fail "the hub's exchange: $hub.net.out" || return 1
  sysop_door "$hub" ./salvo BOB "J\r\r$sysop_fleet\r\r" || return 1
  grep -q 'Join League Game \[ 101 \] against (ANN of ANNS)' "$hub/node-BOB/screen.out" ||
    sysop_fail "BOB was not offered ANN's league game (screen: $hub/node-BOB/screen.out)" || return 1
  # shellcheck disable=SC2086
  (cd "$hub" && $hubnet run >"$hub.net.out" 2>&1) &&
    sysop_carry "$hub.out/00640002.flo" "$member.in" - &&
    (cd "$member" && $net run >"$member.net.out" 2>&1) || sysop_fail "the exchange back: $member.net.out" || return 1
  sysop_door "$member" "$door" ANN "" || return 1
  grep -q "Yo! It's your move in league game: 101, that's it." "$member/node-ANN/screen.out" ||
    sysop_fail "ANN was not told of her move (screen: $member/node-ANN/screen.out)"
}
