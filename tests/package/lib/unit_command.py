"""A unit's ExecStart as systemd would run it, for a machine where systemd
does not run the tests: the unit's Environment= lines and its settings file
read in order, its %i and %S filled in and the variables expanded (${NAME}
within a word, a lone $NAME split into words, $$ a dollar sign), and paths
moved to where the test's copies lie. Runs it in the unit's WorkingDirectory
with the unit's variables added to its own, after PREFIX (setpriv, strace).
    python3 unit_command.py UNIT INSTANCE STATE_ROOT SETTINGS [FROM=TO...] -- [PREFIX...]
"""
import os
import re
import shlex
import sys


def unit_lines(path):
    """The unit's Key=Value lines, continuation lines joined, comments dropped."""
    joined, pending = [], ""
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if not pending and line.lstrip().startswith(("#", ";")):
            continue
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        joined.append(pending + line)
        pending = ""
    return [line for line in joined if "=" in line and not line.startswith("[")]


def read_settings(path, environment):
    """A settings file as EnvironmentFile= reads it: NAME=VALUE, shell quoting."""
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line and not line.startswith(("#", ";")):
            name, value = line.split("=", 1)
            words = shlex.split(value)
            environment[name.strip()] = " ".join(words)


def fill_in_percents(text, instance, state_root):
    table = {"i": instance, "I": instance, "S": state_root, "%": "%"}
    return re.sub(r"%(.)", lambda m: table[m.group(1)], text)


def expand_word(word, environment):
    lone = re.fullmatch(r"\$([A-Za-z_][A-Za-z0-9_]*)", word)
    if lone:
        return environment.get(lone.group(1), "").split()
    return [re.sub(r"\$\$|\$\{([A-Za-z_][A-Za-z0-9_]*)\}",
                   lambda m: "$" if m.group(0) == "$$" else environment.get(m.group(1), ""), word)]


def main():
    separator = sys.argv.index("--")
    unit, instance, state_root, settings = sys.argv[1:5]
    moves = [move.split("=", 1) for move in sys.argv[5:separator]]
    prefix = sys.argv[separator + 1:]
    environment, command, folder = {}, None, "/"
    for line in unit_lines(unit):
        key, value = line.split("=", 1)
        if key == "Environment":
            for assignment in shlex.split(value):
                name, text = assignment.split("=", 1)
                environment[name] = text
        elif key == "EnvironmentFile":
            read_settings(settings, environment)
        elif key == "ExecStart":
            command = value
        elif key == "WorkingDirectory":
            folder = value
    if command is None:
        sys.exit(f"{unit}: no ExecStart")
    words = []
    for word in shlex.split(fill_in_percents(command, instance, state_root)):
        words.extend(expand_word(word, environment))
    for old, new in moves:
        words = [word.replace(old, new) for word in words]
        folder = folder.replace(old, new)
    os.chdir(folder)
    os.execvpe((prefix + words)[0], prefix + words, {**os.environ, **environment})


main()
