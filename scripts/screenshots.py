#!/usr/bin/python3
"""The README's two pictures of the window, taken from the real window under Xvfb.

For each picture the virtual target starts on a pseudo-terminal with its line timed like a real
one at 115200 baud, and the window starts on its port with a few image files in its list; it is
driven over its accessibility interface (AT-SPI), and the screen is grabbed with ImageMagick's
import, cut to the window and reduced to a palette of 256 colours:

- window-zh.png: the window in Chinese, half-way through a download;
- window-en.png: the window in English after a register written and read back.

Run it through scripts/screenshots.sh, which installs what it needs and builds the programs, or
by hand under Xvfb with a session bus, from the source tree:

    xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \\
        /usr/bin/python3 scripts/screenshots.py build docs
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

from atspifind import find, named

IMAGE_BYTES = 56 * 1024  # of the Flash image: about 5 s at 115200 baud


def press(root, name):
    button = find(root, named(name, 'push button'))
    if button is None:
        raise SystemExit('no button "%s"' % name)
    button.queryAction().doAction(0)


def intel_hex(records):
    """Intel HEX text of (address, bytes) runs: extended linear address records and 16-byte data
    records."""
    lines = []

    def record(kind, address, data):
        body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, kind]) + data
        lines.append(':%s%02X' % (body.hex().upper(), (-sum(body)) & 0xFF))

    for address, data in records:
        high = None
        for offset in range(0, len(data), 16):
            at = address + offset
            if at >> 16 != high:
                high = at >> 16
                record(4, 0, bytes([high >> 8, high & 0xFF]))
            record(0, at & 0xFFFF, data[offset:offset + 16])
    record(1, 0, b'')
    return '\n'.join(lines) + '\n'


def image_files(folder):
    """A firmware with a RAM and a Flash part, and a calibration block for OTP."""
    firmware = os.path.join(folder, 'firmware.hex')
    with open(firmware, 'w') as f:
        f.write(intel_hex([(0x00001000, bytes((i * 7) & 0xFF for i in range(2048))),
                           (0x10000000, bytes((i * 13 + i // 251) & 0xFF
                                              for i in range(IMAGE_BYTES)))]))
    calibration = os.path.join(folder, 'calibration_0xF000.bin')  # 0xF000 into Flash
    with open(calibration, 'wb') as f:
        f.write(bytes((i * 3) & 0xFF for i in range(256)))
    return [firmware, calibration]


class Window:
    """The virtual target and bootldr-tool on its port, in one language."""

    def __init__(self, build, folder, language, files):
        # A short name for the port list to show.
        self.link = '/tmp/ttyBoot-%d' % os.getpid()
        self.sim = subprocess.Popen([os.path.join(build, 'bootldr-sim'), '--link', self.link,
                                     '--baud', '115200'], stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.link) and time.monotonic() < deadline:
            time.sleep(0.05)
        env = dict(os.environ)
        env['XDG_CONFIG_HOME'] = os.path.join(folder, 'config-' + language)
        env['QT_LINUX_ACCESSIBILITY_ALWAYS_ON'] = '1'
        env['BOOTLDR_PORT'] = self.link
        self.process = subprocess.Popen([os.path.join(build, 'bootldr-tool'), '--lang', language]
                                        + files, env=env)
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
        self.frame = find(self.app, lambda n: n.getRoleName() == 'frame')
        if self.frame is None:
            raise SystemExit('the window has no frame')
        time.sleep(1.0)  # the image list filled, the window drawn

    def grab(self, path):
        """The window as it stands, cut from the screen, as a PNG of 256 colours."""
        extents = self.frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        geometry = '%dx%d+%d+%d' % (extents.width, extents.height, extents.x, extents.y)
        subprocess.run(['import', '-window', 'root', '-crop', geometry, '+repage',
                        '-strip', '-dither', 'None', '-colors', '256', 'PNG8:' + path], check=True)
        print('%s: %s, %d bytes' % (path, geometry, os.path.getsize(path)))

    def close(self):
        for process in (self.process, self.sim):
            process.terminate()
            process.wait()
        if os.path.lexists(self.link):
            os.unlink(self.link)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('build', help='the build folder with bootldr-tool and bootldr-sim')
    parser.add_argument('output', help='the folder the pictures go to')
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    output = os.path.abspath(args.output)
    os.makedirs(output, exist_ok=True)

    with tempfile.TemporaryDirectory() as folder:
        files = image_files(folder)

        window = Window(build, folder, 'zh', files)
        try:
            press(window.app, '烧录')
            time.sleep(2.5)  # about half of the download
            window.grab(os.path.join(output, 'window-zh.png'))
        finally:
            window.close()

        window = Window(build, folder, 'en', files)
        try:
            # A register written, then read back.
            address = find(window.app, named('Address', 'text'))
            value = find(window.app, named('Value', 'text'))
            if address is None or value is None:
                raise SystemExit('no address or value field')
            address.queryEditableText().setTextContents('0x40000004')
            value.queryEditableText().setTextContents('0x12345678')
            press(window.app, 'Write')
            time.sleep(1.0)
            value.queryEditableText().setTextContents('')
            press(window.app, 'Read')
            deadline = time.monotonic() + 10
            while not value.queryText().getText(0, -1) and time.monotonic() < deadline:
                time.sleep(0.1)
            time.sleep(0.5)  # the indicator turned green
            window.grab(os.path.join(output, 'window-en.png'))
        finally:
            window.close()


if __name__ == '__main__':
    sys.exit(main())
