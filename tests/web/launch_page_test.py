#!/usr/bin/env python3
"""The page reached as a user reaches it: zekucode-cli web without --no-browser hands a
stand-in opener the launch file's path; headless Chromium opens that file, is sent on to the
workbench, and the page answers with the token (it shows the adapter's port, which only an API
request with the token gets). Afterwards the launch file is gone.

usage: launch_page_test.py CLI        (exit 77: no chromium, chromedriver or selenium)
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time

import headless_chromium

try:
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)

CLI = sys.argv[1]

work = tempfile.mkdtemp(prefix="zekucode-launch-")
runtime = os.path.join(work, "runtime")
os.mkdir(runtime, 0o700)
bin_dir = os.path.join(work, "bin")
os.mkdir(bin_dir)
record = os.path.join(work, "handed")
opener = os.path.join(bin_dir, "xdg-open")
with open(opener, "w") as f:
    f.write('#!/bin/sh\nprintf "%s" "$1" > "' + record + '.new"\nmv "' + record + '.new" "' +
            record + '"\n')
os.chmod(opener, stat.S_IRWXU)


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


environment = dict(os.environ, PATH=bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
                   XDG_RUNTIME_DIR=runtime)
server = subprocess.Popen(
    [CLI, "--sim", os.path.join(work, "ram.bin"), "web", "--listen", "127.0.0.1:0", "--session",
     os.path.join(work, "page.search")],
    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)
driver = None
try:
    url = server.stdout.readline().strip()
    if not url.startswith("http://127.0.0.1:"):
        fail("no address from the workbench: " + server.stderr.read())
    for _ in range(200):
        if os.path.exists(record):
            break
        time.sleep(0.05)
    else:
        fail("the opener was not started")
    with open(record) as f:
        handed = f.read()
    if not handed.startswith(runtime + "/") or url.split("#token=")[1] in handed:
        fail("the opener was handed " + handed)

    driver = headless_chromium.start(os.path.join(work, "profile"))
    driver.get("file://" + handed)
    try:
        WebDriverWait(driver, 30).until(
            lambda d: d.find_element(By.ID, "adapter-port").get_attribute("value") == "378")
    except Exception:
        fail("the page did not answer with the token; the browser is at " + driver.current_url)
    # The page takes the token out of its address once it has read it.
    if driver.current_url.split("#")[0] != url.split("#")[0]:
        fail("the browser is at %s, not %s" % (driver.current_url, url))
    for _ in range(100):
        if not os.path.exists(handed):
            break
        time.sleep(0.05)
    else:
        fail("the launch file is still there after the page loaded: " + handed)
    print("the launch file %s led Chromium to %s, and the page answered with the token"
          % (handed, url.split("#")[0]))
finally:
    if driver is not None:
        driver.quit()
    server.terminate()
    server.wait(30)
    shutil.rmtree(work, ignore_errors=True)
