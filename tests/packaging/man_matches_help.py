#!/usr/bin/env python3
"""The manual page of quillora-cli names every command of `quillora-cli --help` and, for each, exactly the
options of `quillora-cli COMMAND --help`."""
import re
import subprocess
import sys

cli, page = sys.argv[1], sys.argv[2]


def run(*args):
    return subprocess.run([cli, *args], capture_output=True, text=True, check=True).stdout


commands = []
in_commands = False
for line in run("--help").splitlines():
    if line.startswith("Commands:"):
        in_commands = True
    elif in_commands and line.startswith("  ") and line.strip():
        commands.append(line.split()[0])
    elif in_commands and not line.strip():
        break

text = open(page, encoding="utf-8").read()
section = text.split("# COMMANDS", 1)[1].split("\n# ", 1)[0]
entries = {}
for block in re.split(r"\n(?=\*\*[a-z][a-z-]*\*\*)", section):
    m = re.match(r"\*\*([a-z][a-z-]*)\*\*", block.strip())
    if m:
        entries[m.group(1)] = block

failures = []
if sorted(commands) != sorted(entries):
    failures.append(f"commands: --help has {sorted(commands)}, the page {sorted(entries)}")
for command in commands:
    helped = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*|-[a-z])\b", run(command, "--help"))) - {"-h", "--help"}
    paged = set(o.replace("\\-", "-") for o in re.findall(r"\*\*((?:\\-){1,2}[a-z][a-z-]*|-[a-z])\*\*", entries.get(command, "")))
    paged = {o.replace("\\", "") for o in paged}
    if helped != paged:
        failures.append(f"{command}: --help has {sorted(helped)}, the page {sorted(paged)}")

for f in failures:
    print("FAIL:", f)
print(f"{len(commands) - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
