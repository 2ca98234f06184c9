#!/usr/bin/python3
"""The window's GUI thread as another program sees it.

A second process asks the running window, over its accessibility interface (AT-SPI), for the
position of one of its buttons every 5 ms; the window answers from its GUI thread, so an answer
that takes long is a stretch in which the window could not react to anything. Printed: the
longest answer while the window is idle (the baseline of this machine and display: the median of
the longest answers of three idle seconds), during a 16 MiB download and while a 16382-word
memory read is shown (and while a second one replaces it as it is being put in), all with the
run log open, each with its goal: no answer more than 16 ms over the baseline; and, from
the kernel's accounting, how much of the longest answer the GUI thread ran and how much it
waited for a CPU (a busy machine, not the window). A benchmark, not a test.

Run it under Xvfb with a session bus, from the source tree, with a build folder:

    xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \\
        /usr/bin/python3 bench/probe_guistall.py build [--runs N]

It needs python3-pyatspi and at-spi2-core, the programs bootldr-tool and bootldr-sim, and
bench/bench_ackpeer (a peer that acknowledges every frame, for a download larger than the virtual
target's memory).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scripts'))
from atspifind import find, named  # noqa: E402

POLL_S = 0.005  # between two questions
GOAL_MS = 16.0  # over the idle baseline
IDLE_PARTS = 3  # seconds of idleness for the baseline
IMAGE_BYTES = 16 * 1024 * 1024
READ_WORDS = 16382
READ_CHARACTERS = READ_WORDS * 4 * 3 - 1  # two digits and a space a byte, none after the last


def press(root, name):
    # The memory tabs are check boxes to assistive tools.
    button = find(root, named(name, 'push button', 'toggle button', 'check box'))
    if button is None:
        raise SystemExit('no button "%s"' % name)
    button.queryAction().doAction(0)


class Answer:
    """One answer's time, and the GUI thread's share of it on a CPU and waiting for one."""

    def __init__(self, ms, ran_ms, waited_ms):
        self.ms = ms
        self.ran_ms = ran_ms
        self.waited_ms = waited_ms
        self.at_s = 0.0  # since the watch began


class Window:
    """bootldr-tool on one port, in English, with its accessibility interface on and its run log
    open; ended by close() whatever happened, and by the context it is used in."""

    def __init__(self, build, port, config):
        env = dict(os.environ)
        env['XDG_CONFIG_HOME'] = config
        env['QT_LINUX_ACCESSIBILITY_ALWAYS_ON'] = '1'
        env['BOOTLDR_PORT'] = port
        self.process = subprocess.Popen([os.path.join(build, 'bootldr-tool'), '--lang', 'en'],
                                        env=env)
        try:
            self.app = None
            deadline = time.monotonic() + 20
            while self.app is None and time.monotonic() < deadline:
                for app in pyatspi.Registry.getDesktop(0):
                    try:
                        if app is not None and app.get_process_id() == self.process.pid:
                            self.app = app
                    except Exception:
                        pass
                time.sleep(0.1)
            if self.app is None:
                raise SystemExit('the window did not appear on the accessibility bus')
            program = find(self.app, named('Program', 'push button'))
            if program is None:
                raise SystemExit('the window has no Program button')
            self.heartbeat = program.queryComponent()
            # The run log open, as an engineer keeps it.
            log = find(self.app, named('Run log', 'check box', 'toggle button', 'push button'))
            if log is None:
                raise SystemExit('the window has no Run log button')
            if not log.getState().contains(pyatspi.STATE_CHECKED):
                log.queryAction().doAction(0)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        """Ends the window: SIGTERM (which stops a run after the frame in flight), then
        SIGKILL if it has not ended within 10 s."""
        if self.process.poll() is not None:
            return
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def scheduled(self):
        """The GUI thread's time on a CPU and waiting for one, in ms (the kernel's schedstat)."""
        try:
            with open('/proc/%d/task/%d/schedstat' % (self.process.pid, self.process.pid)) as f:
                running, waiting = f.read().split()[:2]
            return int(running) / 1e6, int(waiting) / 1e6
        except OSError:
            return 0.0, 0.0

    def ask(self):
        """One question answered by the GUI thread: its time in ms, and how much of it the GUI
        thread ran and waited for a CPU."""
        ran, waited = self.scheduled()
        start = time.perf_counter()
        self.heartbeat.getExtents(pyatspi.DESKTOP_COORDS)
        took = (time.perf_counter() - start) * 1000
        ran_after, waited_after = self.scheduled()
        return Answer(took, ran_after - ran, waited_after - waited)

    def watch(self, seconds=None, until=None, check_every=0.1):
        """Answer times every POLL_S, for seconds or until until() holds (asked every
        check_every s, not counted)."""
        times = []
        start = time.monotonic()
        next_check = start + check_every
        while True:
            answer = self.ask()
            answer.at_s = time.monotonic() - start
            times.append(answer)
            now = time.monotonic()
            if seconds is not None and now - start >= seconds:
                break
            if until is not None and now >= next_check:
                if until():
                    break
                next_check = time.monotonic() + check_every
            time.sleep(POLL_S)
        return times, time.monotonic() - start


def add_image(window, path):
    press(window.app, 'RAM')
    press(window.app, 'Add')
    dialog = find(window.app, lambda n: n.getRoleName() == 'dialog' or n.getRoleName() == 'file chooser', 10)
    if dialog is None:
        raise SystemExit('no file dialog')
    name = find(dialog, lambda n: n.getRoleName() == 'text' and
                n.getState().contains(pyatspi.STATE_EDITABLE) and 'name' in n.name.lower())
    name.queryEditableText().setTextContents(path)
    open_button = find(dialog, lambda n: n.getRoleName() == 'push button' and
                       n.name.replace('&', '') == 'Open')
    open_button.queryAction().doAction(0)
    time.sleep(1.0)


def report(what, answers, baseline, seconds=None):
    worst = max(answers, key=lambda a: a.ms)
    over = max(0.0, worst.ms - baseline)
    verdict = 'MET' if over <= GOAL_MS else 'NOT MET'
    took = ' in %.1f s' % seconds if seconds is not None else ''
    print('  %s%s: longest answer %.1f ms (median %.1f ms, %d questions), %.1f ms over idle '
          '(goal: at most %.0f ms over idle, %s)'
          % (what, took, worst.ms, statistics.median(a.ms for a in answers), len(answers), over,
             GOAL_MS, verdict))
    # Whether the window or the machine kept the answer: a GUI thread that waited for a CPU was
    # held by other programs, one that ran was busy with its own work.
    busiest = max(answers, key=lambda a: a.ran_ms)
    print('    the longest came %.2f s in; meanwhile the GUI thread ran %.1f ms and waited %.1f ms '
          'for a CPU; the most it ran within one answer: %.1f ms'
          % (worst.at_s, worst.ran_ms, worst.waited_ms, busiest.ran_ms))


def idle_baseline(window, what):
    """The idle baseline: the median of the longest answers of IDLE_PARTS seconds of idleness,
    so that one hiccup of a busy machine does not become the baseline."""
    longest = []
    for _ in range(IDLE_PARTS):
        answers, _ = window.watch(seconds=1.0)
        longest.append(max(answers, key=lambda a: a.ms))
    baseline = statistics.median(a.ms for a in longest)
    print('  %s: longest answer of each second %s ms; baseline %.1f ms' %
          (what, ' / '.join('%.1f' % a.ms for a in longest), baseline))
    return baseline


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('build', help='the build folder')
    parser.add_argument('--runs', type=int, default=3, help='downloads and reads (default 3)')
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    with tempfile.TemporaryDirectory() as work:
        image = os.path.join(work, 'big.bin')
        with open(image, 'wb') as f:
            f.write(os.urandom(IMAGE_BYTES))
        peer = subprocess.Popen([os.path.join(build, 'bench', 'bench_ackpeer')],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        peer_port = peer.stdout.readline().strip()
        sim_link = os.path.join(work, 'ttySim')
        sim = subprocess.Popen([os.path.join(build, 'bootldr-sim'), '--link', sim_link],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        sim.stdout.readline()
        print('GUI thread seen from another process: an AT-SPI question every %.0f ms, the '
              'window under %s' % (POLL_S * 1000, os.environ.get('DISPLAY', 'no display')))
        try:
            # A 16 MiB download to a peer that acknowledges every frame at once.
            with Window(build, peer_port, os.path.join(work, 'config-download')) as window:
                add_image(window, image)
                baseline = idle_baseline(window, 'idle')
                program = find(window.app, named('Program', 'push button')).queryComponent()
                # The status bar's stop button, shown while a run is active.
                stop = find(find(window.app, lambda n: n.getRoleName() == 'status bar'),
                            named('Stop', 'push button'))
                for run in range(args.runs):
                    press(window.app, 'Program')
                    # The run is over when the stop button has gone again.
                    times, seconds = window.watch(
                        until=lambda: not stop.getState().contains(pyatspi.STATE_SHOWING),
                        check_every=0.5)
                    report('16 MiB download %d' % (run + 1), times, baseline, seconds)
                    time.sleep(0.5)

            # The longest memory read from the virtual target, shown in the viewer.
            with Window(build, sim_link, os.path.join(work, 'config-read')) as window:
                press(window.app, 'RAM')
                press(window.app, 'Memory')
                viewer = find(window.app, lambda n: n.getRoleName() == 'spin button' and
                              n.name == 'Length in words')
                frame = viewer.parent  # the viewer's own window
                viewer.queryValue().currentValue = READ_WORDS
                text = find(frame, named('Memory contents', 'text')).queryText()
                baseline = idle_baseline(window, 'idle, the viewer open')
                for run in range(args.runs):
                    read = find(frame, named('Read', 'push button'))
                    # A read of the same words each time: the text is put in again.
                    read.queryAction().doAction(0)
                    time.sleep(0.05)
                    times, seconds = window.watch(
                        until=lambda: text.characterCount >= READ_CHARACTERS and
                        read.getState().contains(pyatspi.STATE_SENSITIVE),
                        check_every=0.2)
                    # What follows the last slice: the paint of the full view.
                    more, _ = window.watch(seconds=0.5)
                    report('16382-word read, shown %d' % (run + 1), times + more, baseline,
                           seconds)
                    time.sleep(0.5)
                for run in range(args.runs):
                    # A second read as soon as the first has come, while its text is going in:
                    # it replaces a full view's worth.
                    read.queryAction().doAction(0)
                    time.sleep(0.02)
                    first, _ = window.watch(
                        until=lambda: read.getState().contains(pyatspi.STATE_SENSITIVE),
                        check_every=0.005)
                    read.queryAction().doAction(0)
                    times, seconds = window.watch(
                        until=lambda: text.characterCount >= READ_CHARACTERS and
                        read.getState().contains(pyatspi.STATE_SENSITIVE),
                        check_every=0.2)
                    more, _ = window.watch(seconds=0.5)
                    report('second 16382-word read while the first goes in %d' % (run + 1),
                           first + times + more, baseline, seconds)
                    time.sleep(0.5)
        finally:
            peer.stdin.close()
            peer.wait()
            sim.terminate()
            sim.wait()


if __name__ == '__main__':
    main()
