"""Where a content generator's files go: written, or with --check compared with the committed ones
(the exit status says whether the committed content is what the generator makes); and numbers as
the generators write them into content."""
import os
import sys


class Output:
    def __init__(self, argv=None):
        self.check = "--check" in (sys.argv[1:] if argv is None else argv)
        self.stale = []

    def write(self, path, data):
        if isinstance(data, str):
            data = data.encode("utf-8")
        if not self.check:
            with open(path, "wb") as f:
                f.write(data)
            return
        try:
            with open(path, "rb") as f:
                same = f.read() == data
        except OSError:
            same = False
        if not same:
            self.stale.append(path)

    def finish(self, generator):
        """The exit status: 0, or 1 after naming every file that differs from what it would write."""
        if not self.stale:
            return 0
        for p in self.stale:
            print("not what %s writes: %s" % (generator, os.path.relpath(p)), file=sys.stderr)
        print("run python3 %s and commit its output" % generator, file=sys.stderr)
        return 1


def number(x, digits=4):
    """x with at most `digits` decimals and no trailing zeros; never "-0"."""
    s = "%.*f" % (digits, x)
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def vector(p, digits=4):
    """The components of p as number() writes them, separated by spaces."""
    return " ".join(number(c, digits) for c in p)
