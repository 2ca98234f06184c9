"""Finding the window's controls over AT-SPI, for the scripts that drive the real window."""

import time

import pyatspi


def find(root, pred, timeout=10.0):
    """The first descendant of root for which pred holds, waiting up to timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        def safe(node):
            try:
                return pred(node)
            except Exception:  # a node going away while we look
                return False
        found = pyatspi.findDescendant(root, safe)
        if found is not None or time.monotonic() > deadline:
            return found
        time.sleep(0.1)


def named(name, *roles):
    return lambda n: n.name == name and n.getRoleName() in roles
