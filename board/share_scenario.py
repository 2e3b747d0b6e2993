"""The shared schedule on two boards: both boot the same image, each on a
snapshot of its own, with qemu's user network restricted to one forwarded
address, the site office's CalDAV server (share_server.py) on the test's
loopback. An event made by taps on board A shows under "Today" on board B
after B's next sync, and both kiosks' share lines say the schedule was
shared. The test runs inside a network namespace of its own, so that
nothing reaches beyond it. Standard library only."""

import base64
import os
import ssl
import subprocess
import time

import scenarios
import screens
import share_server

# The boards' network card: qemu's user network, with no route out of the
# emulator (restrict=on) but one forwarded address, the server's, each of
# whose connections runs a relay to the server's port on loopback. Each
# board's relay connects from a loopback address of its own, which the
# server's log names (",," is a comma within qemu's option).
NETWORK = "restrict=on,guestfwd=tcp:%s:%d-cmd:socat STDIO TCP:127.0.0.1:%d,,bind=%s"
# The address qemu's user network gives the guest by DHCP, and its gateway,
# which the restricted network must not route to the test's loopback.
GUEST_ADDRESS = "10.0.2.15"
GATEWAY = "10.0.2.2"
# The kernel option that starts the image's network service.
NETWORK_OPTION = "sitescheduler.network"
# Where the CA certificate and the password go on each board; the password
# reaches the kiosk as systemd's credential, as the package's example
# drop-in has it.
CA_FILE = "/etc/sitescheduler/share-ca.pem"
PASSWORD_FILE = "/etc/sitescheduler/share-password"
CREDENTIAL = "share-password"
# The test's TLS client's first message, put on the board for its probe.
HELLO_FILE = "/run/sitescheduler-hello"
EXAMPLE_DROP_IN = "/usr/share/sitescheduler/kiosk-share.conf"
SHARE_DROP_IN = "/etc/systemd/system/sitescheduler-kiosk.service.d/share.conf"
# The kiosk syncs this often, so that the other board's event comes soon.
SHARE_INTERVAL = 5
# How long a board's boot, its address, the server's answer and the other
# board's event may take.
BOOT_SECONDS = 600
ADDRESS_SECONDS = 120
PROBE_SECONDS = 10
SYNC_SECONDS = 180
# The share line stands in the window's foot: this share of its height.
SHARE_LINE_PERCENT = 12
# What the kiosk writes to the journal when a sync fails.
NOT_SHARED = "the schedule is not shared for now"
NAMES = ("board-a", "board-b")
SOURCES = {"board-a": "127.0.0.2", "board-b": "127.0.0.3"}


def network_namespace():
    """The test's own network namespace, not the one of the script that
    started it (board/share.sh, on the machine's network), holding only
    loopback, which is up."""
    ours, parent = os.readlink("/proc/self/ns/net"), os.readlink("/proc/%d/ns/net" % os.getppid())
    assert ours != parent, "the test runs in its starter's network namespace (%s)" % ours
    # ip, not /sys/class/net, which shows the namespace of whoever mounted
    # /sys.
    links = subprocess.run(["ip", "-o", "link", "show"], check=True, capture_output=True, text=True).stdout
    names = [line.split(":")[1].strip() for line in links.splitlines()]
    assert names == ["lo"], "the namespace holds %s, not loopback alone" % ", ".join(names)
    assert ",UP" in links.split(">")[0], "loopback is down: %s" % links.strip()
    return ours


def put_file(board, path, data, mode):
    """A file written in the guest through its agent."""
    encoded = base64.b64encode(data).decode()
    board.guest_ok("mkdir -p %s && echo %s | base64 -d >%s.part && chmod %s %s.part && mv %s.part %s"
                   % (os.path.dirname(path), encoded, path, mode, path, path, path))


def address(board):
    """Waits until systemd-networkd holds a lease of qemu's DHCP server for
    the board's network card: its lease file, since networkctl needs the
    D-Bus that the image has not."""
    deadline = time.monotonic() + ADDRESS_SECONDS
    while True:
        code, output = board.guest("cat /run/systemd/netif/leases/* 2>&1")
        if code == 0 and "ADDRESS=%s\n" % GUEST_ADDRESS in output:
            return GUEST_ADDRESS
        if time.monotonic() > deadline:
            raise AssertionError("no address %s within %d s: %s"
                                 % (GUEST_ADDRESS, ADDRESS_SECONDS, " | ".join(output.strip().splitlines())))
        time.sleep(1)


def connects(board, host, port):
    """Whether a TCP connection from the guest to the host and port opens:
    bash's own /dev/tcp, since the image has no network tools."""
    code, _ = board.guest("timeout %d bash -c 'exec 3<>/dev/tcp/%s/%d'" % (PROBE_SECONDS, host, port),
                          timeout=PROBE_SECONDS + 30)
    return code == 0


def reaches_server(board, server):
    """A TLS handshake from the guest with the server at its forwarded
    address: the test's own TLS client, its ClientHello sent from the guest
    by bash's /dev/tcp and the server's answer read back, checks the
    certificate against the CA file and the boards' address. A connection
    alone would prove nothing, since qemu takes it before it relays it. The
    server's first flight of TLS 1.3 ends the handshake on the client's
    side; the guest stops reading once the server waits for the client's
    answer, which never comes."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    client = server.tls_context().wrap_bio(incoming, outgoing, server_hostname=share_server.BOARD_ADDRESS)
    try:
        client.do_handshake()
    except ssl.SSLWantReadError:
        pass
    put_file(board, HELLO_FILE, outgoing.read(), "0600")
    code, output = board.guest("timeout %d bash -c 'exec 3<>/dev/tcp/%s/%d && cat %s >&3 && cat <&3' >%s.reply;"
                               " base64 -w0 %s.reply" % (PROBE_SECONDS, share_server.BOARD_ADDRESS,
                                                          share_server.BOARD_PORT, HELLO_FILE, HELLO_FILE, HELLO_FILE),
                               timeout=PROBE_SECONDS + 30)
    reply = base64.b64decode(output.strip() or "")
    assert reply, "no answer from %s:%d (exit %d)" % (share_server.BOARD_ADDRESS, share_server.BOARD_PORT, code)
    incoming.write(reply)
    try:
        client.do_handshake()
    except ssl.SSLWantReadError:
        raise AssertionError("the server's answer of %d bytes ends no TLS handshake" % len(reply)) from None
    return "%s, %d bytes from the server" % (client.version(), len(reply))


def no_other_way(board, server):
    """The restricted network routes nothing to the test's loopback: the
    server's own port through the gateway stays closed."""
    assert not connects(board, GATEWAY, server.port), (
        "the gateway %s led to the server's port %d on loopback" % (GATEWAY, server.port))


def share_options(server):
    """The program's share options on the kiosk's command line."""
    return "--share %s --share-ca-file %s --share-interval %d" % (server.board_url(), CA_FILE, SHARE_INTERVAL)


def install_drop_in(board, server):
    """The package's example drop-in that shares the kiosk's schedule,
    installed as its comment says, with the test's options in place of the
    example's: the password as systemd's credential, the network opened to
    a CalDAV client."""
    example = board.guest_ok("cat %s" % EXAMPLE_DROP_IN)
    lines = [line for line in example.splitlines() if line.startswith("Environment=\"SITESCHEDULER_SHARE=")]
    assert len(lines) == 1, "%s sets SITESCHEDULER_SHARE on %d lines, not one" % (EXAMPLE_DROP_IN, len(lines))
    # The password is put where the example has systemd read it from.
    credential = "LoadCredential=%s:%s" % (CREDENTIAL, PASSWORD_FILE)
    assert credential in example.splitlines(), "%s has no line %s" % (EXAMPLE_DROP_IN, credential)
    text = example.replace(lines[0], 'Environment="SITESCHEDULER_SHARE=%s"' % share_options(server))
    put_file(board, SHARE_DROP_IN, text.encode(), "0644")


def share_kiosk(board, server):
    """The CA certificate, the password and the drop-in put on the board,
    and the kiosk started again with them: its main window, and its
    program's share options."""
    with open(server.ca_file, "rb") as f:
        put_file(board, CA_FILE, f.read(), "0644")
    put_file(board, PASSWORD_FILE, share_server.PASSWORD.encode(), "0600")
    install_drop_in(board, server)
    board.guest_ok("systemctl daemon-reload && systemctl reset-failed %s; systemctl restart %s"
                   % (scenarios.KIOSK, scenarios.KIOSK))
    try:
        shown = board.wait_for("the main window with sharing", screens.kiosk_alone, 120)
        pid = scenarios.main_pid(board)
        line = board.guest_ok("tr '\\0' ' ' </proc/%d/cmdline" % pid)
        assert share_options(server) in line, "the kiosk runs %s" % line.strip()
    except AssertionError as failure:
        journal = board.guest("journalctl -b -u %s -n 12 --no-pager" % scenarios.KIOSK)[1]
        raise AssertionError("%s; the journal's last lines: %s" % (failure, " | ".join(journal.splitlines())))
    return shown


def share_line(shown):
    """The window's foot, where the line about sharing stands: its pixels,
    and how many of them are text."""
    box = (0, shown.height * (100 - SHARE_LINE_PERCENT) // 100, shown.width, shown.height)
    pixels = b"".join(shown.pixels[3 * (shown.width * y + box[0]) : 3 * (shown.width * y + box[2])]
                      for y in range(box[1], box[3]))
    return pixels, screens.text_pixels(shown, box)


def journal_failures(board):
    """The kiosk's lines in the journal that say the schedule is not shared."""
    return board.guest_ok("journalctl -b -u %s -o cat --no-pager | grep -F '%s' || true"
                          % (scenarios.KIOSK, NOT_SHARED)).strip()


def both_say_shared(boards, server, made):
    """Both share lines stand alike, their words the same, on boards whose
    journals say no sync failed, and the server answered syncs from each
    board after the event was made. The words are not read from the
    pixels: that the lines are alike on both boards, with every sync of
    each answered, says that both tell the same success."""
    # Board A's own sync after Accept may be answered before the taps'
    # checks end; its next one, at the interval, is waited for.
    deadline = time.monotonic() + SYNC_SECONDS
    while True:
        lines = [share_line(board.screen()) for board in boards.values()]
        silent = [name for name in boards if not server.answered(SOURCES[name], after=made)]
        if all(text > screens.ROW_TEXT_PIXELS for _, text in lines) and lines[0][0] == lines[1][0] and not silent:
            break
        assert not silent or time.monotonic() < deadline, (
            "the server answered no request of %s within %d s of the event" % (" or ".join(silent), SYNC_SECONDS))
        assert time.monotonic() < deadline, (
            "the share lines of the boards do not stand alike within %d s (text pixels %s; last dumps %s)"
            % (SYNC_SECONDS, ", ".join(str(text) for _, text in lines),
               ", ".join(board.last_dump() for board in boards.values())))
        time.sleep(0.5)
    for name, board in boards.items():
        failures = journal_failures(board)
        assert not failures, "%s's journal says: %s" % (name, " | ".join(failures.splitlines()))
    return lines[0][1]


def shared_schedule(run, server):
    """Both boards up on the restricted network, each reaching the server
    alone; then, where the program takes the share options, both kiosks
    sharing, an event by taps on A, and the event under "Today" on B."""
    checks = run.checks
    boards = {}
    try:
        for name in NAMES:
            network = NETWORK % (share_server.BOARD_ADDRESS, share_server.BOARD_PORT, server.port, SOURCES[name])
            boards[name] = run.board(name, NETWORK_OPTION, network=network)
        mains = {}
        for name, board in boards.items():
            shown = checks.run("%s: the main window comes at power-on" % name, board.wait_for, "the main window",
                               screens.kiosk_alone, BOOT_SECONDS)
            if shown:
                mains[name] = shown.value
            checks.run("%s: the network card has an address by DHCP" % name, address, board, says=str)
            checks.run("%s: a TLS handshake with the server at its forwarded address" % name, reaches_server, board,
                       server, says=str)
            checks.run("%s: the gateway leads nowhere on the test's loopback" % name, no_other_way, board, server)
        rest = "sharing between the boards"
        if len(mains) != len(NAMES):
            return checks.not_run(rest, "a board has no main window")

        for name, board in boards.items():
            shown = checks.run("%s: the kiosk starts again with sharing" % name, share_kiosk, board, server)
            if not shown:
                return checks.not_run(rest, "%s does not share" % name)
            mains[name] = shown.value
        a, b = boards[NAMES[0]], boards[NAMES[1]]
        rows_before = screens.today_rows(mains[NAMES[1]])
        # The taps' checks, the board test's own, are named for the board.
        scenario, checks.scenario = checks.scenario, "%s: %s" % (checks.scenario, NAMES[0])
        try:
            scenarios.make_event_by_taps(run, a)
        finally:
            checks.scenario = scenario
        made = time.monotonic()
        made_at = time.time()

        def on_the_server():
            deadline = time.monotonic() + SYNC_SECONDS
            while not server.events():
                assert time.monotonic() < deadline, "the server holds no event %d s after Accept" % SYNC_SECONDS
                time.sleep(0.5)
            events = server.events()
            assert len(events) == 1, "the server holds %d objects, not the one event" % len(events)
            assert "BEGIN:VEVENT" in events[0], "the server's object is no event: %s" % events[0][:200]
            return time.monotonic() - made

        checks.run("%s's event reaches the server" % NAMES[0], on_the_server,
                   says=lambda s: "%.1f s after Accept's row" % s)

        def under_today():
            b.wait_for("%s's event under Today" % NAMES[0],
                       lambda s: screens.kiosk_alone(s) and screens.today_rows(s) > rows_before
                       + screens.ROW_TEXT_PIXELS, SYNC_SECONDS)
            return time.monotonic() - made

        checks.run("%s's event stands under Today on %s" % (NAMES[0], NAMES[1]), under_today,
                   says=lambda s: "%.1f s after Accept's row on %s" % (s, NAMES[0]))
        checks.run("the share lines of both boards say the schedule was shared", both_say_shared, boards, server,
                   made_at, says=lambda text: "%d text pixels alike on both" % text)
    finally:
        for board in boards.values():
            board.stop()
