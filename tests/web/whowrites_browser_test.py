#!/usr/bin/env python3
""""Who writes this?" and the code view in headless Chromium, on the test game compiled for the
console's processor in the virtual console's memory: a search row's "Who writes this?" finds
hit()'s store of lives, "Make NOP code" puts patch's code in Codes, the Memory part lists code
with its branch targets as links and its delay slots marked; screenshots of the panel in English
and Japanese, and no error in the browser's console.

usage: whowrites_browser_test.py CLI GAME_IMAGE OUT_DIR
       (exit 77: no chromium, chromedriver or selenium, or no compiled game)
"""
import os
import shutil
import subprocess
import sys
import tempfile

import headless_chromium

try:
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)

CLI, GAME, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
if not GAME or not os.path.isfile(GAME):
    print("skipped: no compiled test game (mipsel-linux-gnu-gcc and binutils are not installed)")
    sys.exit(77)

LIVES = "801F0000"  # the game's `int lives = 3`, through gp
STORE = "80010060"  # hit()'s sw v0,-32752(gp), in the delay slot of its jr ra

work = tempfile.mkdtemp(prefix="zekucode-whowrites-")
os.makedirs(OUT, exist_ok=True)
ram = os.path.join(work, "ram.bin")
shutil.copyfile(GAME, ram)
driver = None


def fail(message):
    print("FAILED: " + message)
    if driver is not None:
        driver.save_screenshot(os.path.join(OUT, "whowrites-failure.png"))
        print("problem line:", driver.find_element(By.ID, "problem").text)
        print("console:", driver.get_log("browser"))
    sys.exit(1)


server = subprocess.Popen(
    [CLI, "--sim", ram, "web", "--no-browser", "--listen", "127.0.0.1:0",
     "--session", os.path.join(work, "page.search")],
    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
url = server.stdout.readline().strip()
if not url.startswith("http://127.0.0.1:"):
    fail("no address from the workbench: " + server.stderr.read())

driver = headless_chromium.start(os.path.join(work, "profile"), ["--window-size=1100,900", "--lang=en-US"])
wait = WebDriverWait(driver, 60, ignored_exceptions=[StaleElementReferenceException])


def wait_for(predicate, what):
    try:
        return wait.until(lambda d: predicate())
    except Exception:
        fail("waited in vain for " + what)


def by_css(selector):
    found = driver.find_elements(By.CSS_SELECTOR, selector)
    return found[0] if found else None


def part(name):
    driver.find_element(By.CSS_SELECTOR, f'#parts button[data-part="{name}"]').click()


def shot(name):
    path = os.path.join(OUT, f"{name}.png")
    driver.save_screenshot(path)
    print("screenshot", path)


def patch_lines():
    """The code lines `zekucode-cli patch` writes for a nop over the store, name line first."""
    run = subprocess.run([CLI, "patch", STORE, "nop", "--image", GAME], capture_output=True,
                         check=True)
    return run.stdout.decode("ascii").split("\r\n")[:-1]


try:
    driver.get(url)
    wait_for(lambda: driver.find_element(By.TAG_NAME, "h1").text == "ZEKUCODE Workbench", "the page")

    # A search for the lives, 32-bit, 3, in the data's range: its session holds no whole first
    # scan of memory, so "who writes this?" reads all of memory, with the run bar.
    part("search")
    Select(driver.find_element(By.ID, "search-size")).select_by_visible_text("32")
    driver.find_element(By.ID, "search-address").send_keys("801F0000")
    driver.find_element(By.ID, "search-length").send_keys("10000")
    Select(driver.find_element(By.ID, "search-first")).select_by_value("eq")
    driver.find_element(By.ID, "search-first-value").send_keys("3")
    driver.find_element(By.CSS_SELECTOR, "#search-new button[type=submit]").click()
    row = wait_for(lambda: by_css(f'#search-table tr[data-address="{LIVES}"]'), "the lives' row")
    row.find_element(By.CSS_SELECTOR, "button.who-writes").click()
    wait_for(lambda: not driver.find_element(By.ID, "run").is_displayed() or
             "who writes this?" in driver.find_element(By.ID, "run-text").text, "the run bar")
    store = wait_for(lambda: by_css(f'#whowrites .hit.write[data-address="{STORE}"]'), "hit()'s store")

    title = driver.find_element(By.ID, "whowrites-title").text
    if title != f"Who writes {LIVES} (32-bit)?":
        fail("the panel's title: " + title)
    source = driver.find_element(By.ID, "whowrites-source").text
    if not source.startswith("On a full read of memory just made"):
        fail("the scan's source: " + source)
    own = store.find_element(By.CSS_SELECTOR, ".own").text
    if not own.startswith(f"{STORE}  AF828010  sw      v0,-32752(gp)"):
        fail("the store's line: " + own)
    before = [e.text for e in store.find_elements(By.CSS_SELECTOR, ".before")]
    if len(before) != 3 or "addiu   v0,v0,-1" not in before[1] or "jr      ra" not in before[2]:
        fail("the instructions before the store: %r" % before)
    kinds = {e.get_attribute("class") for e in driver.find_elements(By.CSS_SELECTOR, "#whowrites .hit")}
    if "hit read" not in kinds:
        fail("no load of the lives among %r" % kinds)
    # A base is no load or store: it gets no nop.
    for hit in driver.find_elements(By.CSS_SELECTOR, "#whowrites .hit.base"):
        if hit.find_elements(By.CSS_SELECTOR, "button.make-nop"):
            fail("a table base offers a nop code")
    shot("whowrites-en")

    # "Make NOP code": the cheat in Codes is patch's.
    store.find_element(By.CSS_SELECTOR, "button.make-nop").click()
    wait_for(lambda: store.find_element(By.CSS_SELECTOR, "button.make-nop").text == "Added to Codes",
             "the nop code added")
    part("codes")
    expected = patch_lines()
    name = expected[0].removeprefix("; --- cheat: ")
    cheat = wait_for(lambda: next((c for c in driver.find_elements(By.CSS_SELECTOR, "#codes-list .cheat")
                                   if c.find_element(By.CSS_SELECTOR, "input.name").get_attribute("value") == name),
                                  None), "the cheat " + name + " in Codes")
    lines = cheat.find_element(By.TAG_NAME, "textarea").get_attribute("value").splitlines()
    if lines != expected[1:]:
        fail("the cheat's lines %r are not patch's %r" % (lines, expected[1:]))

    # A Watch entry's "Who writes this?" scans the full read the first one made.
    part("search")
    row = wait_for(lambda: by_css(f'#search-table tr[data-address="{LIVES}"]'), "the lives' row")
    row.find_element(By.XPATH, ".//button[text()='Watch']").click()
    part("watch")
    entry = wait_for(lambda: by_css(f'#watch-table tr[data-address="{LIVES}"]'), "the lives watched")
    driver.execute_script("window.scrollTo(0, 0)")
    driver.find_element(By.ID, "whowrites-close").click()
    wait_for(lambda: not driver.find_element(By.ID, "whowrites").is_displayed(), "the panel closed")
    entry.find_element(By.CSS_SELECTOR, "button.who-writes").click()
    wait_for(lambda: driver.find_element(By.ID, "whowrites-source").text.startswith(
        "On the last full read of memory"), "the second scan on the kept full read")
    if not by_css(f'#whowrites .hit.write[data-address="{STORE}"]'):
        fail("the watch entry's scan lacks hit()'s store")

    # The Memory part as code: hit() and main's loop, the store in its delay slot, a branch
    # target inside the range marked, one outside it read.
    part("memory")
    address = driver.find_element(By.ID, "memory-address")
    length = driver.find_element(By.ID, "memory-length")
    def read(first, size):
        address.clear()
        address.send_keys(first)
        length.clear()
        length.send_keys(size)
        driver.find_element(By.CSS_SELECTOR, "#memory-form button[type=submit]").click()

    driver.find_element(By.ID, "memory-as-code").click()
    read("80010050", "20")
    slot = wait_for(lambda: by_css(f'#memory-code .line[data-address="{STORE}"]'), "hit()'s listing")
    if "slot" not in slot.get_attribute("class") or "sw      v0,-32752(gp)" not in slot.text:
        fail("the store's listing line: " + slot.get_attribute("class") + " " + slot.text)
    # main's loop: its branches stay inside, its calls go to the functions before it.
    read("80010140", "C0")
    wait_for(lambda: by_css('#memory-code .line[data-address="800101FC"]'), "main's listing")
    targets = driver.find_elements(By.CSS_SELECTOR, "#memory-code button.target")
    inside = [t for t in targets if 0x80010140 <= int(t.get_attribute("data-target"), 16) < 0x80010200]
    outside = [t for t in targets if t not in inside]
    if not inside or not outside:
        fail("targets inside and outside the range: %d, %d" % (len(inside), len(outside)))
    aim = inside[0].get_attribute("data-target")
    inside[0].click()
    wait_for(lambda: "current" in by_css(f'#memory-code .line[data-address="{aim}"]').get_attribute("class"),
             "the target " + aim + " marked")
    away = outside[0].get_attribute("data-target")
    outside[0].click()
    wait_for(lambda: by_css(f'#memory-code .line[data-address="{away}"].current') is not None,
             "the target " + away + " read and marked")
    if address.get_attribute("value") != away:
        fail("the address field after following a target: " + address.get_attribute("value"))
    shot("code-view-en")

    # The panel in Japanese.
    Select(driver.find_element(By.ID, "language")).select_by_value("ja")
    wait_for(lambda: driver.find_element(By.ID, "whowrites-title").text == f"{LIVES}（32ビット）の書き込み元",
             "the panel in Japanese")
    if not driver.find_element(By.ID, "whowrites-source").text.startswith("前回読み込んだメモリ全体から：5 命令、gp = 801F7FF0"):
        fail("the source in Japanese: " + driver.find_element(By.ID, "whowrites-source").text)
    part("search")
    driver.execute_script("window.scrollTo(0, 0)")
    shot("whowrites-ja")

    errors = [e["message"] for e in driver.get_log("browser") if e["level"] in ("SEVERE", "ERROR")]
    if errors:
        fail("errors in the browser's console: %r" % errors)
    print("ok: who writes this, make NOP code and the code view in English and Japanese")
finally:
    if driver is not None:
        driver.quit()
    server.terminate()
    server.wait(timeout=30)
    shutil.rmtree(work, ignore_errors=True)
