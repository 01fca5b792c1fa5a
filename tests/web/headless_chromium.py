"""Headless Chromium driven through chromedriver (Debian's chromium, chromium-driver and
python3-selenium), as the page's browser tests start it. Importing this exits 77 (skipped) when
one of them is missing; ZEKUCODE_CHROMIUM and ZEKUCODE_CHROMEDRIVER name others."""
import os
import shutil
import sys

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)

CHROMIUM = os.environ.get("ZEKUCODE_CHROMIUM") or shutil.which("chromium")
DRIVER = os.environ.get("ZEKUCODE_CHROMEDRIVER") or shutil.which("chromedriver")
if not CHROMIUM or not DRIVER:
    print("skipped: chromium or chromedriver not found (set ZEKUCODE_CHROMIUM, ZEKUCODE_CHROMEDRIVER)")
    sys.exit(77)


def start(profile, flags=()):
    """A browser with its profile in the folder `profile` and the browser's console kept for
    get_log("browser"); `flags` are more of Chromium's switches."""
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, *flags]:
        options.add_argument(flag)
    # Chromium refuses to start as root with its sandbox; users are not root, so only then.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)
