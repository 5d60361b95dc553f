#!/usr/bin/env python3
"""Broadside benchmarks: each figure measured beside its reference, printed as
one table. Nothing here passes or fails a build; it measures and prints.

Usage: bench.py BUILD_DIR   (a release build holding salvo, salvomnt and salvonet)
"""
import os
import json
import re
import struct
import subprocess
import sys
import tempfile
import time
import zlib

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
SALVO = os.path.join(BUILD, "salvo")
SALVOMNT = os.path.join(BUILD, "salvomnt")
SALVONET = os.path.join(BUILD, "salvonet")
RUNS = int(os.environ.get("BENCH_RUNS", "100"))

CFG = "DOOR32.SYS\r\nThe Harbour BBS\r\nSam\r\nSysop\r\n{charset}\r\n100\r\n{ascii}\r\n{ansi}\r\n"


def door32(alias, ansi):
    return ("0\r\n0\r\n38400\r\nBench\r\n1\r\n{0}\r\n{0}\r\n20\r\n60\r\n{1}\r\n1\r\n"
            .format(alias, 1 if ansi else 0))


def setup_dir(charset="CP437", ansi=False, alias="ALICE", bulletins=("NULL", "NULL")):
    d = tempfile.mkdtemp(prefix="salvo-bench-")
    with open(os.path.join(d, "SALVO.CFG"), "w", newline="") as f:
        f.write(CFG.format(charset=charset, ascii=bulletins[0], ansi=bulletins[1]))
    write_drop(d, alias, ansi)
    return d


def write_drop(d, alias, ansi=False):
    with open(os.path.join(d, "DOOR32.SYS"), "w", newline="") as f:
        f.write(door32(alias, ansi))


def run(argv, d, keys, timeout=60):
    """Runs argv the way a BBS runs a door: keys in, the screen out."""
    p = subprocess.run(argv, cwd=d, input=keys.encode("latin-1"),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    return p.stdout


def door(d, keys, timeout=60):
    return run([SALVO, "DOOR32.SYS"], d, keys, timeout)


def hyperfine(cmd, cwd, prepare=None, runs=RUNS):
    """Median wall time of a shell command, measured by hyperfine (which
    takes its own shell's start off)."""
    fd, out = tempfile.mkstemp(suffix=".json")
    os.close(fd)
    argv = ["hyperfine", "--warmup", "5", "--runs", str(runs), "--style", "none", "--export-json", out]
    if prepare:
        argv += ["--prepare", prepare]
    subprocess.run(argv + [cmd], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        result = json.load(f)["results"][0]
    os.remove(out)
    return result["median"]


# ---- game records, written the way the store lays them out ----

def record(p1, p2, status, over=0, guesses=0, last="**", fleet1=None, fleet2=None,
           shots1=None, shots2=None, holes1=14, holes2=14):
    def text(s, w):
        return s.encode("latin-1")[:w].ljust(w, b" ")

    def board(cells):
        cells = cells or {}
        return b"".join(struct.pack("<h", cells.get((r, c), 0)) for r in range(10) for c in range(10))

    out = text(p1, 25) + text(p2, 25) + b"N"
    out += struct.pack("<9h", status, holes2, holes1, over, guesses, 0, 0, 0, 0)
    out += text("**", 78) + text("**", 78) + text(last, 17)
    out += board(fleet1) + board(shots1) + board(fleet2) + board(shots2)
    assert len(out) == 1042
    return out


def index_entry(p1, p2, nxt, guesses, tag=1):
    def text(s, w):
        return s.encode("latin-1")[:w].ljust(w, b" ")
    return text(p1, 25) + text(p2, 25) + text(nxt, 3) + text(guesses, 4) + struct.pack("<h", tag)


# A fleet in rows 0 to 3, every ship from column A to the right.
FLEET = {}
for row, holes in enumerate((2, 3, 4, 5)):
    for col in range(holes):
        FLEET[(row, col)] = holes
PLACE_KEYS = "".join("%dA\rJ\r" % row for row in range(4)) + "\r"
HIT_CELLS = ["%d%s" % (r, "ABCDEFGHIJ"[c]) for (r, c) in sorted(FLEET)]


def strip_escapes(b):
    return re.sub(rb"\x1b\[[0-9;]*[A-Za-z]", b"", b)


# ---- the figures ----

def keys_file(d, name, keys):
    with open(os.path.join(d, name), "wb") as f:
        f.write(keys.encode("latin-1"))
    return name


def fig_startup():
    d = setup_dir()
    keys = "\r\rG\r"
    out = door(d, keys)
    ref_src = os.path.join(d, "ref.c")
    with open(ref_src, "w") as f:
        f.write("#include <unistd.h>\nstatic const unsigned char b[] = {%s};\n"
                "int main(void){return write(1,b,sizeof b)!=(long)sizeof b;}\n"
                % ",".join(str(x) for x in out))
    ref = os.path.join(d, "ref")
    subprocess.run(["cc", "-O2", "-o", ref, ref_src], check=True)
    keys_file(d, "keys.txt", keys)
    t_door = hyperfine("%s DOOR32.SYS < keys.txt > /dev/null" % SALVO, d)
    t_ref = hyperfine("%s < keys.txt > /dev/null" % ref, d)
    return d, ref, t_door, t_ref


GAME = [  # (caller, keys) of each visit, from B to the winning shot
    ("alice", "B\r" + PLACE_KEYS),
    ("bob", "J\r\r" + PLACE_KEYS),
    ("alice", "M\r1\r" + "".join(c + "\r\r" for c in HIT_CELLS[:13]) + "9J\r\r"),  # 13 hits, a miss
    ("bob", "M\r1\r9J\r\r"),                                                      # a miss
    ("alice", "M\r1\r" + HIT_CELLS[13] + "\r\r\r"),                                # the winning shot
]


def fig_game(ref):
    d = setup_dir()
    for name in ("alice", "bob"):
        os.mkdir(os.path.join(d, name))
        with open(os.path.join(d, name, "DOOR32.SYS"), "w", newline="") as f:
            f.write(door32(name.upper(), False))
    game, refs = ["#!/bin/sh"], ["#!/bin/sh"]
    for i, (who, keys) in enumerate(GAME):
        keys_file(d, "visit%d.txt" % i, "\r\r" + keys + "G\r")
        game.append("%s %s/DOOR32.SYS < visit%d.txt > /dev/null" % (SALVO, who, i))
        refs.append("%s < keys.txt > /dev/null" % ref)
    keys_file(d, "keys.txt", "\r\rG\r")
    for name, lines in (("game.sh", game), ("ref.sh", refs)):
        with open(os.path.join(d, name), "w") as f:
            f.write("\n".join(lines) + "\n")
    fresh = "rm -f SALVO.0* SALVO.NDX SALVO.SCR"
    subprocess.run(fresh + " && sh game.sh", shell=True, cwd=d, check=True)
    with open(os.path.join(d, "SALVO.NDX"), "rb") as f:
        assert f.read()[50:53] == b"W-1", "the benchmark game did not end"
    runs = max(10, RUNS // 3)
    t_game = hyperfine("sh game.sh", d, prepare=fresh, runs=runs)
    t_ref = hyperfine("sh ref.sh", d, prepare=fresh, runs=runs)
    return len(GAME), t_game, t_ref


def maint_fixture(d, n=100):
    for i in range(1, n + 1):
        status = 4 if i % 10 == 0 else 1
        with open(os.path.join(d, "SALVO.%03d" % i), "wb") as f:
            f.write(record("P%d" % i, "Q%d" % i, status, over=1 if status == 4 else 0,
                           guesses=12, last=time.strftime("%m-%d-%y 12:00"), fleet1=FLEET, fleet2=FLEET))


def fig_maint():
    d = setup_dir(bulletins=("SALVO.ASC", "SALVO.ANS"))
    os.mkdir(os.path.join(d, "src"))
    maint_fixture(os.path.join(d, "src"))
    lay_down = "rm -f SALVO.0* SALVO.1* SALVO.NDX && cp src/SALVO.* ."
    t_run = hyperfine("%s > /dev/null" % SALVOMNT, d, prepare=lay_down)
    t_cp = hyperfine("cp src/SALVO.* dst/", d, prepare="rm -rf dst && mkdir dst")
    return t_run, t_cp


def fig_check(n=100):
    """salvomnt --check of a sound board of n games in play, against reading
    the same files."""
    d = setup_dir()
    index = b""
    for i in range(1, n + 1):
        with open(os.path.join(d, "SALVO.%03d" % i), "wb") as f:
            f.write(record("P%d" % i, "Q%d" % i, 1, last=time.strftime("%m-%d-%y 12:00"), fleet1=FLEET, fleet2=FLEET))
        index += index_entry("P%d" % i, "Q%d" % i, "PL1", "0")
    with open(os.path.join(d, "SALVO.NDX"), "wb") as f:
        f.write(index)
    with open(os.path.join(d, "SALVO.SCR"), "wb") as f:
        f.write(b"P1 sank all of Q1's Broadsides on 03-07-2026\r\n-----\r\n" * 1000)
    t_check = hyperfine("%s --check > /dev/null" % SALVOMNT, d)
    t_cat = hyperfine("cat SALVO.* > /dev/null", d)
    return t_check, t_cat


def fig_board_bytes():
    d = setup_dir(ansi=True)
    shots1, shots2 = {}, {}
    fleet2 = dict(FLEET)
    # 20 shots each: hits on the first cells of the other fleet, misses below.
    cells = [(r, c) for r in range(10) for c in range(10)]
    for (r, c) in cells[:20]:
        shots1[(r, c)] = 1 if (r, c) in FLEET else 6
        if (r, c) in FLEET:
            fleet2[(r, c)] = 1
    fleet1 = dict(FLEET)
    for (r, c) in cells[40:60]:
        shots2[(r, c)] = 6
    with open(os.path.join(d, "SALVO.001"), "wb") as f:
        f.write(record("ALICE", "BOB", 1, guesses=40, last="03-07-26 14:05", fleet1=fleet1,
                       fleet2=fleet2, shots1=shots1, shots2=shots2,
                       holes2=14 - sum(1 for v in shots1.values() if v == 1)))
    with open(os.path.join(d, "SALVO.NDX"), "wb") as f:
        f.write(index_entry("ALICE", "BOB", "PL1", " 40"))
    out = door(d, "\r\rM\r1\r")  # ends at the option prompt: input closes there
    start = out.rfind(b"\x1b[2J")
    screen = out[start:]
    visible = strip_escapes(screen)
    esc_bytes = len(screen) - len(visible)
    # Escape codes that change nothing: the same SGR twice in a row with only
    # text that does not need it between, or SGR right before another SGR.
    redundant = 0
    codes = list(re.finditer(rb"\x1b\[[0-9;]*m", screen))
    for a, b in zip(codes, codes[1:]):
        if a.group() == b.group() or a.end() == b.start():
            redundant += 1
    return len(visible), esc_bytes, redundant


def fig_memory():
    d = setup_dir()
    with open(os.path.join(d, "SALVO.001"), "wb") as f:
        f.write(record("ALICE", "BOB", 1, last="03-07-26 14:05", fleet1=FLEET, fleet2=FLEET))
    with open(os.path.join(d, "SALVO.NDX"), "wb") as f:
        f.write(index_entry("ALICE", "BOB", "PL1", " 0"))
    p = subprocess.run(["/usr/bin/time", "-v", SALVO, "DOOR32.SYS"], cwd=d,
                       input=b"\r\rM\r1\r0A\r\r9J\r\rG\r", stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
    m = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", p.stderr)
    return int(m.group(1)) if m else -1


def fig_status(n):
    d = setup_dir()
    with open(os.path.join(d, "SALVO.NDX"), "wb") as f:
        for i in range(n):
            f.write(index_entry("ALICE" if i % 2 else "BOB", "CAROL", "PL1" if i % 3 else "---", " 7"))
    keys_file(d, "keys.txt", "\r\rG\r")
    return hyperfine("%s DOOR32.SYS < keys.txt > /dev/null" % SALVO, d)


# ---- the league ----

LEAGUE_FILE = "League BENCH\nAddress 1:100/1\nBoard HUB\nHub 1:100/1\nOutbound out\nInbound in\nMember 1:100/2\n"


def league_fleet():
    cells = ["0"] * 100
    for (r, c), holes in FLEET.items():
        cells[r * 10 + c] = str(holes)
    return "".join(cells)


def league_packet(serial, game):
    """A member's packet as salvonet writes it: a game begun on 1:100/2,
    joined from 1:100/3, two shots."""
    g = "1:100/2.0#%d" % game
    fleet = league_fleet()
    body = ["H %s 4" % g,
            "E %s 1 1:100/2 %d 20261220120000 BEGIN =ALICE 1:100/2 =ANNS %s" % (g, game, fleet),
            "E %s 2 1:100/3 %d 20261220120100 JOIN =BOB 1:100/3 =BOBS %s" % (g, game + 1, fleet),
            "E %s 3 1:100/2 %d 20261220120200 SHOT 1 0A" % (g, game + 2),
            "E %s 4 1:100/2 %d 20261220120300 SHOT 1 9J" % (g, game + 3)]
    text = "SALVONET 1\nLeague =BENCH\nFrom 1:100/2\nTo 1:100/1\nSerial %d\n" % serial
    text += "".join(line + "\n" for line in body) + "End %d\n" % len(body)
    return text + "Sum %08x\n" % (zlib.crc32(text.encode()) & 0xFFFFFFFF)


def fig_league(n=100):
    """Packets imported per second, and the door's start-up on a board with
    a league of n games against the same board without its league file."""
    d = setup_dir()
    for sub in ("in", "out", "packets"):
        os.mkdir(os.path.join(d, sub))
    with open(os.path.join(d, "SALVO.NET"), "w") as f:
        f.write(LEAGUE_FILE)
    for i in range(n):
        with open(os.path.join(d, "packets", "1-100-2-0-%012d.sbl" % (i + 1)), "w") as f:
            f.write(league_packet(i + 1, 10 * i + 1))
    fresh = "rm -rf LEAGUE SALVONET.* in/* && cp packets/* in/"
    t_import = hyperfine("%s import > /dev/null" % SALVONET, d, prepare=fresh, runs=max(10, RUNS // 5))
    subprocess.run(fresh + " && %s import > /dev/null" % SALVONET, shell=True, cwd=d, check=True)
    keys_file(d, "keys.txt", "\r\rG\r")
    t_with = hyperfine("%s DOOR32.SYS < keys.txt > /dev/null" % SALVO, d)
    os.rename(os.path.join(d, "SALVO.NET"), os.path.join(d, "SALVO.NET.off"))
    t_without = hyperfine("%s DOOR32.SYS < keys.txt > /dev/null" % SALVO, d)
    return n, t_import, t_with, t_without


SAVERS = int(os.environ.get("BENCH_SAVERS", "24"))


def fig_saves_at_once(n, rounds=5):
    """n callers confirm their new games at the same instant and hang up:
    the time from that instant until every door has saved and ended (the
    median of `rounds`), and how many callers were shown the game list's
    waiting text (a short hold that went the slow way)."""
    import selectors
    times, waited = [], 0
    for _ in range(rounds):
        d = setup_dir()
        doors = []
        for i in range(n):
            sub = os.path.join(d, "c%02d" % i)
            os.mkdir(sub)
            with open(os.path.join(sub, "DOOR32.SYS"), "w", newline="") as f:
                f.write(door32("CALLER%02d" % i, False))
            p = subprocess.Popen([SALVO, "c%02d/DOOR32.SYS" % i], cwd=d, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            p.stdin.write(("\r\rB\r" + PLACE_KEYS[:-1]).encode())
            p.stdin.flush()
            doors.append([p, b""])
        sel = selectors.DefaultSelector()
        for k, (p, _) in enumerate(doors):
            sel.register(p.stdout, selectors.EVENT_READ, k)
        ready = set()
        while len(ready) < n:
            for key, _ in sel.select(60):
                chunk = os.read(key.fileobj.fileno(), 65536)
                doors[key.data][1] += chunk
                if b"Are you happy with your placements?" in doors[key.data][1]:
                    ready.add(key.data)
        t0 = time.monotonic()
        for p, _ in doors:
            p.stdin.write(b"\r")
            p.stdin.close()
        while sel.get_map():
            for key, _ in sel.select(60):
                chunk = os.read(key.fileobj.fileno(), 65536)
                doors[key.data][1] += chunk
                if not chunk:
                    sel.unregister(key.fileobj)
        for p, _ in doors:
            p.wait()
        times.append(time.monotonic() - t0)
        waited += sum(1 for _, out in doors if b"in use on another node" in out)
        with open(os.path.join(d, "SALVO.NDX"), "rb") as f:
            assert len(f.read()) == n * 59, "not every new game was saved"
    times.sort()
    return times[len(times) // 2], waited


def auto_visit(d, answer):
    """Wall time of one visit with ANSI on, from start to menu and out with
    G, the keys typed ahead: the caller's terminal answers the door's
    question at once (answer), or never (None, the line stays open)."""
    t0 = time.monotonic()
    p = subprocess.Popen([SALVO, "DOOR32.SYS"], cwd=d, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    out = b""
    if answer is not None:
        while b"\x1b[6n" not in out:
            chunk = os.read(p.stdout.fileno(), 4096)
            if not chunk:
                break
            out += chunk
        p.stdin.write(answer)
    p.stdin.write(b"\r\rG\r")
    p.stdin.flush()
    while os.read(p.stdout.fileno(), 65536):
        pass
    p.wait()
    p.stdin.close()
    return time.monotonic() - t0


def fig_auto(runs=10):
    """Start-up with AUTO on line 5 against a fixed CP437 (medians)."""
    def median(charset, answer):
        d = setup_dir(charset=charset, ansi=True)
        times = sorted(auto_visit(d, answer) for _ in range(runs))
        return times[len(times) // 2]
    return median("CP437", None), median("AUTO", b"\x1b[1;2R"), median("AUTO", None)


# ---- a league with a history: a hub and one member ----

HUB, MEMBER = "1:100/1", "1:100/2"
HISTORY_WHEN = "20250101120000"


def league_event(tag, game, seq, origin, prop, args, when=HISTORY_WHEN):
    return "%s %s %d %s %d %s %s" % (tag, game, seq if tag == "E" else 0, origin, prop, when, args)


def league_frame(frm, to, serial, body):
    text = "SALVONET 1\nLeague =BENCH\nFrom %s\nTo %s\nSerial %d\n" % (frm, to, serial)
    text += "".join(line + "\n" for line in body) + "End %d\n" % len(body)
    return text + "Sum %08x\n" % (zlib.crc32(text.encode()) & 0xFFFFFFFF)


def league_history(retired, in_play, shots=5):
    """The files both boards hold after `retired` finished and retired
    games and with `in_play` games under way: each in-play game begun by
    ANN on the member, joined by HAL on the hub, `shots` misses each, ANN to
    move."""
    fleet = league_fleet()
    files = {"RETIRED": "", "RESULTS": ""}
    for i in range(retired):
        home = (HUB, "1:100/1.0") if i % 2 else (MEMBER, "1:100/2.0")
        game = "%s#%d" % (home[1], i + 1)
        files["RETIRED"] += "X %s 40 %s\n" % (game, HISTORY_WHEN)
        files["RESULTS"] += "%s %s ANN (ANNS) sank all of HAL (HUB)'s Broadsides on 01-01-2025\n" % (HISTORY_WHEN, game)
    games = []
    for i in range(in_play):
        serial = 20001 + i
        game = "1:100/2.0#%d" % serial
        log = [league_event("E", game, 1, MEMBER, serial, "BEGIN =ANN %s =ANNS %s" % (MEMBER, fleet)),
               league_event("E", game, 2, HUB, 30001 + i, "JOIN =HAL %s =HUB %s" % (HUB, fleet))]
        for k in range(shots):
            cell = "5" + "ABCDEFGHIJ"[k]
            log.append(league_event("E", game, len(log) + 1, MEMBER, 40000 + 10 * i + k, "SHOT 1 " + cell))
            log.append(league_event("E", game, len(log) + 1, HUB, 60000 + 10 * i + k, "SHOT 2 " + cell))
        files["1-100-2-0-%d.LOG" % serial] = "".join(line + "\n" for line in log)
        games.append((game, len(log)))
    files["COUNTER"] = "1000000\n"
    return files, games


def league_boards(retired, in_play):
    """A hub and a member in step with each other, each in its own data
    folder with its own outbound and inbound; what either holds, the other
    is told it holds."""
    root = tempfile.mkdtemp(prefix="salvo-bench-league-")
    files, games = league_history(retired, in_play)
    boards = {}
    for name, address, short, other in (("hub", HUB, "HUB", MEMBER), ("member", MEMBER, "ANNS", HUB)):
        d = os.path.join(root, name)
        for sub in ("", "out", "in", "LEAGUE"):
            os.makedirs(os.path.join(d, sub), exist_ok=True)
        with open(os.path.join(d, "SALVO.NET"), "w") as f:
            f.write("League BENCH\nAddress %s\nBoard %s\nHub %s\nOutbound %s\nInbound %s\n"
                    % (address, short, HUB, os.path.join(d, "out"), os.path.join(d, "in")))
            if name == "hub":
                f.write("Member %s\n" % MEMBER)
        with open(os.path.join(d, "SALVO.CFG"), "w", newline="") as f:
            f.write(CFG.format(charset="CP437", ascii="NULL", ansi="NULL"))
        for fname, text in files.items():
            with open(os.path.join(d, "LEAGUE", fname), "w") as f:
                f.write(text)
        peers = "".join("N %s %s 40\n" % (other, line.split()[1]) for line in files["RETIRED"].splitlines())
        peers += "".join("N %s %s %d\n" % (other, g, n) for g, n in games)
        with open(os.path.join(d, "LEAGUE", "PEERS"), "w") as f:
            f.write(peers)
        boards[name] = d
    return root, boards, games


def league_carry(boards, kept=None):
    """The mailer: what each outbound lists goes to the other board's
    inbound (a copy of each kept in `kept`, as (board, name, bytes)).
    Returns the packets and bytes carried."""
    packets = size = 0
    for name, d in boards.items():
        to = boards["member" if name == "hub" else "hub"]
        out = os.path.join(d, "out")
        for flo in os.listdir(out):
            if not flo.endswith(".flo"):
                continue
            with open(os.path.join(out, flo)) as f:
                listed = [line.strip()[1:] for line in f if line.startswith("^")]
            for path in listed:
                with open(path, "rb") as f:
                    data = f.read()
                with open(os.path.join(to, "in", os.path.basename(path)), "wb") as f:
                    f.write(data)
                if kept is not None:
                    kept.append((to, os.path.basename(path), data))
                os.remove(path)
                packets += 1
                size += len(data)
            os.remove(os.path.join(out, flo))
    return packets, size


def league_round(boards, order=("member", "hub"), kept=None):
    """Each board runs its exchange in turn, the mailer carrying after each,
    until nothing moves; the packets and bytes carried."""
    packets = size = 0
    for _ in range(20):
        moved = 0
        for name in order:
            subprocess.run([SALVONET, "run"], cwd=boards[name], check=True, stdout=subprocess.DEVNULL)
            p, b = league_carry(boards, kept)
            packets, size, moved = packets + p, size + b, moved + p
        if moved == 0:
            break
    return packets, size


def league_busy_packets(folder, games, busy, moved):
    """A busy exchange: `busy` packets of the member, each with one move of
    one game (ANN's and HAL's misses in turn) as the home confirmed it; the
    game `moved` has had one move more than the others."""
    os.makedirs(folder)
    seqs = {g: n + (g == moved) for g, n in games}
    for j in range(busy):
        game = games[j % len(games)][0]
        seqs[game] += 1
        seq = seqs[game]
        k = j // len(games)
        player, origin = (1, MEMBER) if seq % 2 == 1 else (2, HUB)
        cell = "%d%s" % (6 + k // 2, "FG"[k % 2])
        shot = league_event("E", game, seq, origin, 700000 + j, "SHOT %d %s" % (player, cell), when="20261220120000")
        with open(os.path.join(folder, "1-100-2-0-%012d.sbl" % (800000 + j)), "w") as f:
            f.write(league_frame(MEMBER, HUB, 800000 + j, ["H %s %d" % (game, seq), shot]))


def fig_league_history(retired=10000, in_play=200, busy=1000):
    """A hub and one member with `retired` retired games and `in_play` in
    play: the packets and bytes of exchanges in which nothing changed (none
    had anything new; a late copy of an old packet came), of one move's,
    and the hub's import rate of `busy` packets of moves."""
    root, boards, games = league_boards(retired, in_play)
    league_round(boards)  # each tells the other what it holds
    quiet = league_round(boards)
    # ANN's miss in the first game of the list, at her board (the game's home).
    write_drop(boards["member"], "ANN")
    run([SALVO, "DOOR32.SYS"], boards["member"], "\r\rM\r101\r9J\r\rG\r")
    carried = []
    move = league_round(boards, kept=carried)
    to, name, data = next(c for c in carried if b"\nE " in c[2])  # the packet with the move
    with open(os.path.join(to, "in", name), "wb") as f:
        f.write(data)
    late = league_round(boards, order=("hub", "member"))
    with open(os.path.join(boards["hub"], "LEAGUE", games[0][0].replace(":", "-").replace("/", "-")
                           .replace(".", "-").replace("#", "-") + ".LOG")) as f:
        assert f.read().count("\n") == games[0][1] + 1, "the benchmark move did not reach the hub"
    hub = boards["hub"]
    league_busy_packets(os.path.join(root, "packets"), games, busy, moved=games[0][0])
    subprocess.run(["cp", "-a", hub, os.path.join(root, "hub-before")], check=True)
    fresh = "rm -rf %s && cp -a %s %s && cp %s/* %s/in/" % (hub, os.path.join(root, "hub-before"), hub,
                                                         os.path.join(root, "packets"), hub)
    subprocess.run(fresh, shell=True, check=True)
    out = subprocess.run([SALVONET, "import"], cwd=hub, check=True, stdout=subprocess.PIPE).stdout.decode()
    assert "%d packets imported, 0 refused" % busy in out, out
    t_import = hyperfine("%s -d %s import > /dev/null" % (SALVONET, hub), root, prepare=fresh,
                         runs=max(5, RUNS // 20))
    # The floor: the import saves each game's log once, each file replaced
    # and flushed to the disk; a C program doing only that.
    src = os.path.join(root, "flush.c")
    with open(src, "w") as f:
        f.write("#include <fcntl.h>\n#include <stdio.h>\n#include <unistd.h>\n"
                "int main(void){static char b[1024];char t[64],n[64];for(int i=0;i<%d;++i){"
                "snprintf(t,64,\"f/%%d.new\",i);snprintf(n,64,\"f/%%d\",i);"
                "int fd=open(t,O_WRONLY|O_CREAT|O_TRUNC,0644);if(fd<0||write(fd,b,sizeof b)<0||fsync(fd))return 1;"
                "close(fd);if(rename(t,n))return 1;}return 0;}\n" % (len(games) + 1))
    subprocess.run(["cc", "-O2", "-o", os.path.join(root, "flush"), src], check=True)
    os.mkdir(os.path.join(root, "f"))
    t_floor = hyperfine("./flush", root, runs=max(5, RUNS // 20))
    subprocess.run(["rm", "-rf", root])
    return quiet, late, move, (busy, t_import, t_floor, len(games) + 1)


# ---- calls to the system and to a file server ----

def syscalls(argv, d, keys):
    """System calls of one run, child processes included, as strace -f -c
    counts them: steadier than times on a loaded machine."""
    fd, out = tempfile.mkstemp(suffix=".strace")
    os.close(fd)
    subprocess.run(["strace", "-f", "-c", "-o", out] + argv, cwd=d, input=keys.encode("latin-1"),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(out) as f:
        text = f.read()
    os.remove(out)
    m = re.search(r"^100\.00\s+\S+\s+\S+\s+(\d+)\s+(?:\d+\s+)?total$", text, re.M)
    return int(m.group(1)) if m else -1


def fig_syscalls():
    """System calls of a start-up to the menu and out (with both bulletins
    there), of a status search, and of one shot (a hit: a visit with two
    against the same visit with one)."""
    d = setup_dir(bulletins=("BULL.ASC", "BULL.ANS"))
    for b in ("BULL.ASC", "BULL.ANS"):
        with open(os.path.join(d, b), "w") as f:
            f.write("The games\r\n")

    def lay():
        with open(os.path.join(d, "SALVO.001"), "wb") as f:
            f.write(record("ALICE", "BOB", 1, last="03-07-26 14:05", fleet1=FLEET, fleet2=FLEET))
        with open(os.path.join(d, "SALVO.NDX"), "wb") as f:
            f.write(index_entry("ALICE", "BOB", "PL1", "0"))

    def count(keys):
        lay()
        return syscalls([SALVO, "DOOR32.SYS"], d, "\r\r" + keys + "G\r")
    start = count("")
    search = count("Y\r\r") - start
    one = count("M\r1\r0A\r\r\r")
    two = count("M\r1\r0A\r\r0B\r\r\r")
    return start, search, two - one


NFS_CALLS = os.path.join(os.path.dirname(BUILD), "nfs-calls.txt")
NFS_TARGETS = {"start-up, no bulletins yet": "<= 10", "start-up": "<= 10", "a shot": "<= 8"}


def fig_nfs_calls():
    """The file server's calls of each step, as the file-server test last
    counted them (scripts/nfs-test keeps them in build/nfs-calls.txt):
    {step: [(machine, total, calls by operation)]} and the line saying
    when and of which commit; None when never counted."""
    if not os.path.exists(NFS_CALLS):
        return None, ""
    steps, when = {}, ""
    with open(NFS_CALLS) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#"):
                when = line[1:].strip()
                continue
            parts = line.split("\t")
            if len(parts) == 4:
                steps.setdefault(parts[1], []).append((parts[0], int(parts[2]), parts[3]))
    return steps, when


def max_rss(argv, d, keys):
    """Peak resident memory (KB) of one run, by GNU time."""
    p = subprocess.run(["/usr/bin/time", "-v"] + argv, cwd=d, input=keys, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
    m = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", p.stderr)
    return int(m.group(1)) if m else -1


SCORE_MB = int(os.environ.get("BENCH_SCORE_MB", "256"))


def fig_big_scores():
    """Q with a sparse score file of SCORE_MB MB (a hole, then one result):
    the hall of fame is copied in pieces into both bulletins. Reference: cat
    copying the same file twice."""
    d = setup_dir(bulletins=("BULL.ASC", "BULL.ANS"))
    with open(os.path.join(d, "SALVO.SCR"), "wb") as f:
        f.truncate(SCORE_MB << 20)
        f.seek(0, 2)
        f.write(b"\r\nBOB sank all of ALICE's Broadsides on 03-07-2026\r\n-----\r\n")
    keys_file(d, "keys.txt", "\r\rQ\r")
    t_q = hyperfine("%s DOOR32.SYS < keys.txt > /dev/null" % SALVO, d, runs=5)
    t_cat = hyperfine("cat SALVO.SCR > a.cat && cat SALVO.SCR > b.cat", d, runs=5)
    rss = max_rss([SALVO, "DOOR32.SYS"], d, b"\r\rQ\r")
    for name in ("BULL.ASC", "BULL.ANS", "a.cat", "b.cat"):
        os.remove(os.path.join(d, name))
    return t_q, t_cat, rss


def fig_long_drop_line():
    """Peak memory of a visit whose drop file has a 10 MB line."""
    d = setup_dir()
    with open(os.path.join(d, "DOOR32.SYS"), "w", newline="") as f:
        f.write(door32("ALICE", False).replace("Bench", "B" * (10 << 20)))
    return max_rss([SALVO, "DOOR32.SYS"], d, b"\r\rG\r")


def main():
    for tool in (SALVO, SALVOMNT, SALVONET):
        if not os.path.exists(tool):
            sys.exit("bench: build first: %s is missing" % tool)
    print("Broadside benchmarks on %d cores: medians of %d runs by hyperfine (a third as many for the"
          " whole game)\n" % (os.cpu_count(), RUNS))
    rows = []
    _, ref, t_door, t_ref = fig_startup()
    rows.append(("start to menu and out with G", "%.2f ms" % (t_door * 1e3),
                 "%.2f ms (C program writing the same bytes)" % (t_ref * 1e3),
                 "%.2f x" % (t_door / t_ref), "<= 2 x"))
    visits, t_game, t_gref = fig_game(ref)
    rows.append(("whole game, %d visits" % visits, "%.1f ms" % (t_game * 1e3),
                 "%.1f ms (%d reference starts)" % (t_gref * 1e3, visits),
                 "%.2f x" % (t_game / t_gref), "<= 2 x"))
    t_run, t_cp = fig_maint()
    rows.append(("maintenance run, 100 games", "%.1f ms" % (t_run * 1e3), "%.1f ms (cp of the 100 files)" % (t_cp * 1e3),
                 "%.2f x" % (t_run / t_cp), "<= 1 x"))
    t_check, t_cat = fig_check()
    rows.append(("salvomnt --check, 100 games", "%.1f ms" % (t_check * 1e3),
                 "%.1f ms (cat of the same files)" % (t_cat * 1e3), "%.2f x" % (t_check / t_cat), "<= 2 x"))
    vis, esc, redundant = fig_board_bytes()
    rows.append(("board screen bytes, ANSI on", "%d escape bytes, %d redundant codes" % (esc, redundant),
                 "%d visible characters" % vis, "+%.0f %%" % (100.0 * esc / vis), "<= +40 %, 0 redundant"))
    rss = fig_memory()
    rows.append(("peak memory during a turn", "%d KB" % rss, "-", "-", "< 4096 KB"))
    t100 = fig_status(100)
    t1 = fig_status(1)
    rows.append(("start-up status search, 100 games", "%.2f ms" % (t100 * 1e3), "%.2f ms (1 game)" % (t1 * 1e3),
                 "%.2f x" % (t100 / t1), "<= 1.2 x"))
    n, t_import, t_with, t_without = fig_league()
    rows.append(("league import, %d packets" % n, "%.0f packets/s" % (n / t_import),
                 "%.1f ms the run" % (t_import * 1e3), "-", "-"))
    # The start-up target holds with a league too: against the C program
    # writing the same bytes; the reference column shows the cost of the
    # league beside the same board without its league file.
    rows.append(("start-up with a league of %d games" % n, "%.2f ms" % (t_with * 1e3),
                 "%.2f ms without the league file, %.2f ms C" % (t_without * 1e3, t_ref * 1e3),
                 "%.2f x" % (t_with / t_ref), "<= 2 x"))


    t_fixed, t_answers, t_silent = fig_auto()
    rows.append(("start-up with AUTO, terminal answers", "%.1f ms" % (t_answers * 1e3),
                 "%.1f ms (CP437 on line 5)" % (t_fixed * 1e3), "+%.1f ms" % ((t_answers - t_fixed) * 1e3),
                 "-"))
    rows.append(("start-up with AUTO, no answer", "%.0f ms" % (t_silent * 1e3),
                 "%.1f ms (CP437 on line 5)" % (t_fixed * 1e3), "+%.0f ms" % ((t_silent - t_fixed) * 1e3),
                 "<= +1000 ms"))

    t_one, _ = fig_saves_at_once(1)
    t_all, waited = fig_saves_at_once(SAVERS)
    rows.append(("%d new games saved at once, then hang-ups" % SAVERS,
                 "%.0f ms until all saved, %d callers shown a wait" % (t_all * 1e3, waited),
                 "%.1f ms (one save alone; %d of them one after another: %.0f ms)"
                 % (t_one * 1e3, SAVERS, SAVERS * t_one * 1e3), "%.1f x" % (t_all / (SAVERS * t_one)),
                 "< 100 ms, 0 shown a wait"))

    # A league that has played 10,000 games, 200 in play, a hub and a member.
    (qp, qb), (lp, lb), (mp, mb), (busy, t_busy, t_floor, files) = fig_league_history()
    rows.append(("league 10000+200 games, quiet exchange", "%d packets, %d bytes" % (qp, qb), "-", "-",
                 "<= 1 packet, <= 4096 bytes"))
    rows.append(("the same, a late copy of a packet", "%d packets, %d bytes" % (lp, lb), "-", "-",
                 "<= 1 packet, <= 4096 bytes"))
    rows.append(("the same, one move's exchange", "%d packets, %d bytes" % (mp, mb), "-", "-", "-"))
    rows.append(("the same, hub import of %d busy packets" % busy, "%.0f packets/s" % (busy / t_busy),
                 "%.0f ms the run, %.0f ms to flush %d files" % (t_busy * 1e3, t_floor * 1e3, files),
                 "%.2f x" % (t_busy / t_floor), ">= 1000 packets/s"))
    t_q, t_cat, rss_q = fig_big_scores()
    rows.append(("Q, %d MB sparse SALVO.SCR" % SCORE_MB, "%.0f ms, %d KB peak" % (t_q * 1e3, rss_q),
                 "%.0f ms (cat of it twice)" % (t_cat * 1e3), "%.2f x" % (t_q / t_cat), "<= 2 x, < 4096 KB"))
    rows.append(("peak memory, 10 MB drop file line", "%d KB" % fig_long_drop_line(), "-", "-", "< 4096 KB"))
    sys_start, sys_search, sys_shot = fig_syscalls()
    rows.append(("system calls: start to menu and out", "%d" % sys_start, "-", "-", "-"))
    rows.append(("system calls: a status search", "%d" % sys_search, "-", "-", "-"))
    rows.append(("system calls: a shot", "%d" % sys_shot, "-", "-", "-"))
    steps, when = fig_nfs_calls()
    if steps is None:
        rows.append(("file-server calls", "not counted yet: scripts/bench --nfs", "-", "-", "-"))
    else:
        for step, figures in steps.items():
            rows.append(("file-server calls: %s" % step, " / ".join("%d" % n for _, n, _ in figures),
                         " / ".join(m for m, _, _ in figures), "-", NFS_TARGETS.get(step, "-")))
    widths = [max(len(str(r[i])) for r in rows + [("figure", "measured", "reference", "ratio", "target")])
              for i in range(5)]
    head = ("figure", "measured", "reference", "ratio", "target")
    for r in [head] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)))
    if steps:
        print("\nFile-server calls by operation (the file-server test of %s; mounts with lookupcache=none,"
              " no delegations):" % when)
        for step, figures in steps.items():
            for machine, n, ops in figures:
                print("  %-28s %-8s %3d  %s" % (step, machine, n, ops))


if __name__ == "__main__":
    main()
