#!/usr/bin/python3
# Prints the accessible tree of every application on the accessibility bus, as a
# screen reader sees it through AT-SPI: one line per object, in tree order,
#   depth TAB role TAB name TAB description TAB text
# with a backslash, a tab and a newline inside a field written as \\, \t and \n.
# The text is what the object's Text interface holds, where it has one.
# Exit code 3: pyatspi is missing; 4: the bus could not be reached.
import sys

try:
    import pyatspi
except ImportError as error:
    print("python3-pyatspi is not installed: %s" % error, file=sys.stderr)
    sys.exit(3)


def field(value):
    return (value or "").replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, -1)


def walk(accessible, depth, lines):
    lines.append("\t".join([str(depth), field(accessible.getRoleName()), field(accessible.name),
                            field(accessible.description), field(text_of(accessible))]))
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, lines)


def main():
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        lines = []
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            if application is not None:
                walk(application, 0, lines)
    except Exception as error:  # the bus, or an application going away while read
        print("cannot read the accessible tree: %s" % error, file=sys.stderr)
        return 4
    sys.stdout.write("".join(line + "\n" for line in lines))
    return 0


sys.exit(main())
