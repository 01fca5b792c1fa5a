#!/usr/bin/env python3
"""The API's search walk against a running workbench, with a "game" changing the console's
memory file between the steps through the same program's `set`; it must end at the planted
address, as the CLI's walk does.

usage: api_walk.py URL RAMFILE CLI [CLI_PREFIX...]
  URL is the address the workbench printed; CLI the zekucode-cli to play the game with
  (CLI_PREFIX such as `wine` goes before it; RAMFILE as that program names it).
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

url, ram, cli = sys.argv[1], sys.argv[2], sys.argv[3:]
base = url.split("#")[0].rstrip("/") + "/api/v1/"
token = url.split("#token=")[1]


def call(method, path, body=None):
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(base + path, data=data, method=method,
                                     headers={"X-Zekucode-Token": token,
                                              "Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=60) as answer:
        return json.loads(answer.read().decode())


def run(path, body=None):
    snapshot = call("POST", path, body if body is not None else {})
    for _ in range(6000):
        if snapshot["state"] not in ("queued", "running"):
            break
        time.sleep(0.05)
        snapshot = call("GET", "runs/%d" % snapshot["id"])
    if snapshot["state"] != "done":
        sys.exit("%s ended %s: %s" % (path, snapshot["state"], snapshot.get("error")))
    return snapshot["result"]


def play(codes):
    with tempfile.NamedTemporaryFile("wb", suffix=".cod", delete=False, dir=".") as f:
        f.write(codes.encode("ascii"))
    try:
        subprocess.run(cli + ["--sim", ram, "set", os.path.basename(f.name)], check=True,
                       capture_output=True)
    finally:
        os.unlink(f.name)


play("301F1234,0003\r\n301F0200,0005\r\n")
steps = [
    ("search/new", {"size": "8"}, None, 2097152),
    ("search/next", {"test": "dec"}, "301F1234,0002\r\n301F0200,0004\r\n301F0100,0010\r\n", 2),
    ("search/next", {"test": "eq", "value": "2"}, None, 1),
]
for path, body, game, expected in steps:
    if game:
        play(game)
    result = run(path, body)
    print("%s %s: %d candidates, %d blocks read" % (path, json.dumps(body), result["candidates"],
                                                     result["blocksRead"]))
    if result["candidates"] != expected:
        sys.exit("expected %d candidates" % expected)
rows = call("GET", "search/candidates?start=0&count=10")["rows"]
if [(r["address"], r["first"], r["current"]) for r in rows] != [("801F1234", 3, 2)]:
    sys.exit("candidates: %r" % rows)
page = urllib.request.urlopen(urllib.request.Request(url.split("#")[0]), timeout=30).read()
if b"ZEKUCODE Workbench" not in page:
    sys.exit("the page is not served")
print("api walk passed: 801F1234 3 -> 2")
