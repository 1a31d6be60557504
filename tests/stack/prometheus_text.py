"""Checks an HTTP answer against Prometheus's text format (version 0.0.4).

   python3 prometheus_text.py BODY HEADERS

Passes (status 0) when the headers say 200 and text/plain (version 0.0.4 if any), and
the body is lines of "# HELP NAME TEXT", "# TYPE NAME KIND" before any sample
of NAME, and samples "NAME{LABELS} VALUE" whose names are declared, with at
least one counter sample. Otherwise says the first fault and exits 1.
"""
import re
import sys

NAME = r"[a-zA-Z_:][a-zA-Z0-9_:]*"
LABEL = r'[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\[\\"n])*"'
SAMPLE = re.compile(rf"^({NAME})(\{{(?:{LABEL}(?:,{LABEL})*,?)?\}})? (\S+)( -?[0-9]+)?$")
VALUE = re.compile(r"^(?:[+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?|[+-]?Inf|NaN)$")
KINDS = {"counter", "gauge", "histogram", "summary", "untyped"}
# The samples a histogram or summary NAME adds to its own name.
SUFFIXES = ("_bucket", "_sum", "_count")


def fault(text):
    print(f"prometheus_text: {text}")
    sys.exit(1)


def check_headers(headers):
    status = headers.splitlines()[0] if headers else ""
    if not re.match(r"^HTTP/1\.[01] 200 ", status):
        fault(f"status line {status!r}")
    kind = re.search(r"^content-type:\s*(.*?)\s*$", headers, re.IGNORECASE | re.MULTILINE)
    if not kind or not re.match(r"^text/plain(;|$)", kind.group(1)) or (
            "version=" in kind.group(1) and not re.search(r";\s*version=0\.0\.4(;|$)", kind.group(1))):
        fault(f"Content-Type {kind.group(1) if kind else None!r}")


def declared_kind(name, types):
    if name in types:
        return types[name]
    for suffix in SUFFIXES:
        base = name[: -len(suffix)]
        if name.endswith(suffix) and types.get(base) in ("histogram", "summary"):
            return types[base]
    return None


def check_body(body):
    if not body.endswith("\n"):
        fault("the body does not end with a line feed")
    types, sampled, counters = {}, set(), 0
    for number, line in enumerate(body.splitlines(), 1):
        comment = re.match(rf"^# (HELP|TYPE) ({NAME}) ?(.*)$", line)
        if comment:
            word, name, rest = comment.groups()
            if word == "TYPE":
                if rest not in KINDS or name in types or name in sampled:
                    fault(f"line {number}: {line!r}")
                types[name] = rest
            continue
        if line.startswith("#") or line == "":
            continue
        sample = SAMPLE.match(line)
        if not sample or not VALUE.match(sample.group(3)):
            fault(f"line {number} is no sample: {line!r}")
        kind = declared_kind(sample.group(1), types)
        if kind is None:
            fault(f"line {number}: {sample.group(1)} has no TYPE before it")
        sampled.add(sample.group(1))
        counters += kind == "counter"
    if counters == 0:
        fault("no counter's sample")


def main():
    body_path, headers_path = sys.argv[1:3]
    with open(headers_path, encoding="utf-8") as headers:
        check_headers(headers.read().replace("\r", ""))
    with open(body_path, encoding="utf-8") as body:
        check_body(body.read())


main()
