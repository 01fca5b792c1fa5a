#!/usr/bin/env python3
"""The workbench in headless Chromium, driven through chromedriver: the Adapter, Codes, Search,
Watch and Memory parts used as a player would, checked against the memory file, with a screenshot of each
part, no error in the browser's console, and the first load's size and timing printed.

usage: browser_test.py CLI OUT_DIR        (exit 77: no chromium, chromedriver or selenium)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import headless_chromium

try:
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)

CLI, OUT = sys.argv[1], sys.argv[2]

work = tempfile.mkdtemp(prefix="zekucode-browser-")
os.makedirs(OUT, exist_ok=True)
ram = os.path.join(work, "ram.bin")
session = os.path.join(work, "page.search")


def play(codes):
    """The "game": a CODE SET on the virtual console's memory file."""
    path = os.path.join(work, "game.cod")
    with open(path, "wb") as f:
        f.write(codes.encode("ascii"))
    subprocess.run([CLI, "--sim", ram, "set", path], check=True, capture_output=True)


def memory_byte(address):
    with open(ram, "rb") as f:
        f.seek(address - 0x80000000)
        return f.read(1)[0]


driver = None


def fail(message):
    print("FAILED: " + message)
    if driver is not None:
        driver.save_screenshot(os.path.join(OUT, "workbench-failure.png"))
        print("problem line:", driver.find_element(By.ID, "problem").text)
        print("console:", driver.get_log("browser"))
        for n in range(1, 60):
            request = urllib.request.Request(url.split("#")[0] + "api/v1/runs/%d" % n,
                                             headers={"X-Zekucode-Token": url.split("=")[1]})
            try:
                print(urllib.request.urlopen(request).read().decode()[:200])
            except Exception:
                break
    sys.exit(1)


play("301F1234,0003\r\n301F0200,0005\r\n")
server = subprocess.Popen(
    [CLI, "--sim", ram, "web", "--no-browser", "--listen", "127.0.0.1:0", "--session", session],
    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
url = server.stdout.readline().strip()
if not url.startswith("http://127.0.0.1:"):
    fail("no address from the workbench: " + server.stderr.read())

driver = headless_chromium.start(os.path.join(work, "profile"), ["--window-size=1100,900"])
# The tables are drawn anew on each refresh: a row found just before one is stale, and the
# next look finds the new one.
wait = WebDriverWait(driver, 30, ignored_exceptions=[StaleElementReferenceException])
errors = []


def collect_console():
    for entry in driver.get_log("browser"):
        if entry["level"] in ("SEVERE", "ERROR"):
            errors.append(entry["message"])


def expect_refused(path, status):
    """Drops the console's line for one answer the test asked to be refused, keeps the rest."""
    wanted = f"/api/v1/{path} - Failed to load resource: the server responded with a status of {status}"
    entries = driver.get_log("browser")
    expected = [e for e in entries if wanted in e["message"]]
    if not expected:
        fail(f"no {status} for {path} in the browser's console")
    errors.extend(e["message"] for e in entries
                  if e["level"] in ("SEVERE", "ERROR") and e is not expected[0])


def text_of(element_id):
    return driver.find_element(By.ID, element_id).text


def wait_text(element_id, predicate, what):
    try:
        wait.until(lambda d: predicate(text_of(element_id)))
    except Exception:
        fail(f"{what}: #{element_id} says '{text_of(element_id)}'; problem: '{text_of('problem')}'")


def wait_for(predicate, what):
    try:
        wait.until(lambda d: predicate())
    except Exception:
        fail(f"{what}; problem: '{text_of('problem')}'")


def part(name):
    driver.find_element(By.CSS_SELECTOR, f'#parts button[data-part="{name}"]').click()


def shot(name):
    path = os.path.join(OUT, f"workbench-{name}.png")
    driver.save_screenshot(path)
    print("screenshot", path)


def other_tab(method, path, body=None):
    """A change another tab makes: the same API, from outside this page."""
    request = urllib.request.Request(
        url.split("#")[0] + "api/v1/" + path, method=method,
        data=None if body is None else json.dumps(body).encode(),
        headers={"X-Zekucode-Token": url.split("#token=")[1], "Content-Type": "application/json"})
    with urllib.request.urlopen(request) as answer:
        return json.loads(answer.read())


def requested(path):
    """How many requests the page has made to the API path."""
    return driver.execute_script(
        "return performance.getEntriesByType('resource').filter((r) => "
        "new URL(r.name).pathname === '/api/v1/' + arguments[0]).length;", path)


def page_text(key):
    return driver.execute_async_script(
        "const done = arguments[1]; import('/texts.js').then((m) => done(m.t(arguments[0])));", key)


def check_two_tabs():
    """A change this page makes on a list another tab changed first is refused: the page then
    shows the list as it is now and says so, and the change made again there goes through.
    Nothing either tab did is lost."""
    collect_console()
    # Codes: the other tab adds a cheat; this page, not knowing it, switches the first one.
    part("codes")
    before = other_tab("GET", "codes")
    other_tab("POST", "codes/add", {"cheat": {"name": "Other tab", "group": "", "enabled": False,
                                              "lines": ["801F1400,0001"]}})
    names = lambda: [e.get_attribute("value") for e in driver.find_elements(By.CSS_SELECTOR, "#codes-list .name")]
    if "Other tab" in names():
        fail("the page showed the other tab's cheat before it asked")
    driver.find_elements(By.CSS_SELECTOR, "#codes-list .cheat input[type=checkbox]")[0].click()
    wait_text("problem", lambda t: t == page_text("codes.changedElsewhere"), "the codes changed in another tab")
    expect_refused("codes", 409)
    wait_for(lambda: "Other tab" in names(), "the refused page does not show the other tab's cheat")
    now = other_tab("GET", "codes")
    if now["cheats"][0]["enabled"] != before["cheats"][0]["enabled"] or now["revision"] != before["revision"] + 1:
        fail("the refused switch changed the list: %r" % now)
    driver.find_elements(By.CSS_SELECTOR, "#codes-list .cheat input[type=checkbox]")[0].click()
    wait_for(lambda: not driver.find_element(By.ID, "problem").is_displayed(),
             "the switch made again on the current list was refused")
    now = other_tab("GET", "codes")
    if now["cheats"][0]["enabled"] == before["cheats"][0]["enabled"] or \
            [c["name"] for c in now["cheats"]][-1] != "Other tab":
        fail("the switch made again on the current list: %r" % now)

    # Watch: the other tab adds an entry; this page, not knowing it, removes its own.
    part("watch")
    other_tab("POST", "watch/add", {"entry": {"address": "801F1300", "size": "16", "name": "Money",
                                              "frozen": None}})
    rows = lambda: [r.get_attribute("data-address") for r in driver.find_elements(By.CSS_SELECTOR, "#watch-table tbody tr")]
    if rows() != ["801F1234"]:
        fail("the watch table before the other tab's entry shows %r" % rows())
    remove = lambda: driver.find_element(By.CSS_SELECTOR, "#watch-table tbody tr button").click()
    remove()
    wait_text("problem", lambda t: t == page_text("watch.changedElsewhere"), "the watch list changed in another tab")
    expect_refused("watch", 409)
    wait_for(lambda: rows() == ["801F1234", "801F1300"], "the refused page does not show the other tab's entry")
    if [e["address"] for e in other_tab("GET", "watch")["entries"]] != ["801F1234", "801F1300"]:
        fail("the refused removal changed the watch list")
    remove()
    wait_for(lambda: rows() == ["801F1300"], "the removal made again did not show")
    if [e["address"] for e in other_tab("GET", "watch")["entries"]] != ["801F1300"]:
        fail("the removal made again on the current list did not go through")
    if driver.find_element(By.ID, "problem").is_displayed():
        fail("the notice stayed after the change went through")


# Every text the page shows that is neither one of its language's table (a value with its
# {name}s filled in) nor data (numbers, hex, marks) nor words the program keeps or says, shown
# as they came (the user's names, the program's messages: an element marked
# data-from-server): visible text nodes, the shown select's options, and the title,
# placeholder and aria-label of visible elements.
UNTRANSLATED = r"""
const done = arguments[arguments.length - 1];
import(`/texts_${document.documentElement.lang}.js`).then(({ default: table }) => {
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const patterns = Object.values(table).flatMap((entry) => typeof entry === 'string' ? [entry] : Object.values(entry))
    .map((text) => new RegExp('^' + text.split(/\{\w+\}/).map(escape).join('.+') + '$', 's'));
  const isData = (text) => !/\p{L}/u.test(text.replace(/\b(0x)?[0-9A-F]+\b/g, ''));
  const fine = (text) => { const s = text.trim(); return !s || isData(s) || patterns.some((p) => p.test(s)); };
  const shown = (element) => element.checkVisibility();
  const found = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!shown(element.closest('select') || element) || element.closest('[data-from-server]')) continue;
    if (!fine(node.textContent)) found.push(node.textContent.trim());
  }
  for (const element of document.querySelectorAll('[title], [placeholder], [aria-label]')) {
    if (!shown(element) || element.closest('[data-from-server]')) continue;
    for (const name of ['title', 'placeholder', 'aria-label']) {
      const value = element.getAttribute(name);
      if (value !== null && !fine(value)) found.push(`${name}="${value}"`);
    }
  }
  if (!fine(document.title)) found.push(`<title> ${document.title}`);
  done(found);
}, (error) => done([String(error)]));
"""

# The two tables side by side: the same keys and the same forms; a Japanese text that is the
# English one is a text left untranslated (the language names are the same in both).
TABLES = r"""
const done = arguments[arguments.length - 1];
Promise.all([import('/texts_en.js'), import('/texts_ja.js')]).then(([{ default: en }, { default: ja }]) => {
  const problems = [];
  for (const key of new Set([...Object.keys(en), ...Object.keys(ja)])) {
    if (!(key in en) || !(key in ja)) { problems.push(`${key} is in one table only`); continue; }
    const names = (entry) => [...new Set(JSON.stringify(entry).match(/\{\w+\}/g) || [])].sort().join();
    if (names(en[key]) !== names(ja[key])) problems.push(`${key} fills in ${names(en[key])} / ${names(ja[key])}`);
    if (JSON.stringify(en[key]) === JSON.stringify(ja[key]) && !key.startsWith('language.')) {
      problems.push(`${key} is the same in both: ${JSON.stringify(ja[key])}`);
    }
  }
  for (const element of document.querySelectorAll('[data-text], [data-title], [data-aria-label]')) {
    const key = element.dataset.text || element.dataset.title || element.dataset.ariaLabel;
    if (!(key in en)) problems.push(`the page names ${key}, which no table has`);
  }
  done(problems);
}, (error) => done([String(error)]));
"""

# The language the page takes for a browser's languages, when the user has not chosen one.
LANGUAGE_FOR = [
    (["ja-JP", "en-US"], "ja"),
    (["en-GB", "ja"], "en"),
    (["fr-FR", "ja"], "ja"),  # the first the page has
    (["JA"], "ja"),
    (["fr", "de"], "en"),
    ([], "en"),
]


def check_languages():
    """Every part drawn in both languages with no text left untranslated; the switch kept by
    the browser; the browser's own languages chosen from when the user has not."""
    problems = driver.execute_async_script(TABLES)
    if problems:
        fail("the texts tables: " + "; ".join(problems))
    got = driver.execute_async_script(
        "const done = arguments[1]; import('/texts.js').then((m) => "
        "done(arguments[0].map((languages) => m.languageFor(languages))));",
        [languages for languages, _ in LANGUAGE_FOR])
    wrong = [(languages, want, have) for (languages, want), have in zip(LANGUAGE_FOR, got)
             if want != have]
    if wrong:
        fail("the language for the browser's languages (languages, wanted, got): %r" % wrong)
    title = {"en": "ZEKUCODE Workbench", "ja": "ZEKUCODE ワークベンチ"}
    for language in ("en", "ja"):
        Select(driver.find_element(By.ID, "language")).select_by_value(language)
        wait.until(lambda d: d.find_element(By.TAG_NAME, "h1").text == title[language])
        for name in ("adapter", "codes", "search", "watch", "memory"):
            part(name)
            left = driver.execute_async_script(UNTRANSLATED)
            if left:
                fail(f"the {name} part in {language} shows texts of no table: {left!r}")
            if language == "ja":
                shot(f"{name}-ja")
    # The choice outlives the page; without one, the browser's languages choose.
    driver.refresh()
    wait.until(lambda d: d.find_element(By.TAG_NAME, "h1").text == title["ja"])
    if driver.execute_script("return document.documentElement.lang") != "ja":
        fail("the page after a reload is not marked as Japanese")
    agent = driver.execute_script("return navigator.userAgent")
    for accept, language in (("ja-JP,ja;q=0.9,en;q=0.5", "ja"), ("fr-FR,en;q=0.5", "en")):
        driver.execute_script("localStorage.removeItem('zekucode-language')")
        driver.execute_cdp_cmd("Emulation.setUserAgentOverride",
                               {"userAgent": agent, "acceptLanguage": accept})
        driver.refresh()
        wait.until(lambda d: d.find_element(By.TAG_NAME, "h1").text == title[language])
        if Select(driver.find_element(By.ID, "language")).first_selected_option.text != \
                {"en": "English", "ja": "日本語"}[language]:
            fail(f"the switch does not show {language} for a browser that asks for {accept}")


try:
    driver.get(url)
    wait.until(lambda d: d.find_element(By.ID, "adapter-port").get_attribute("value") == "378")
    timing = driver.execute_script("""
        const nav = performance.getEntriesByType('navigation')[0];
        const files = performance.getEntriesByType('resource')
            .filter((r) => r.initiatorType !== 'fetch');
        return {interactive: nav.domInteractive, complete: nav.loadEventEnd || nav.domComplete,
                bytes: nav.transferSize + files.reduce((s, r) => s + r.transferSize, 0),
                body: nav.encodedBodySize + files.reduce((s, r) => s + r.encodedBodySize, 0),
                files: files.length + 1};""")
    print("first load: the page's %d files, %d bytes transferred (%d of content), DOM "
          "interactive after %.1f ms, load complete after %.1f ms"
          % (timing["files"], timing["bytes"], timing["body"], timing["interactive"],
             timing["complete"]))
    if "#token=" in driver.current_url:
        fail("the token stayed in the address bar")

    # Adapter: the check's status text.
    driver.find_element(By.ID, "adapter-check").click()
    wait_text("adapter-status", lambda t: t == "OK", "adapter check")
    if "virtual adapter" not in text_of("adapter-kind"):
        fail("the Adapter part does not say the virtual adapter is in use")
    shot("adapter")

    # Codes: a RetroArch list opened from the computer, a cheat switched off and on, another
    # on, applied once; the memory file holds exactly what the switched-on cheats write.
    part("codes")
    cheat_list = os.path.join(work, "game.cht")
    with open(cheat_list, "w") as f:
        f.write('cheats = 3\n\ncheat0_desc = "Lives"\ncheat0_code = "301F1234 0009"\n'
                'cheat0_enable = true\n\ncheat1_desc = "Speed (L1)"\n'
                'cheat1_code = "D4000000 0004+801F2000 0001"\ncheat1_enable = true\n\n'
                'cheat2_desc = "Money"\ncheat2_code = "801F1300 967F+801F1302 0098"\n'
                'cheat2_enable = false\n')
    driver.find_element(By.ID, "codes-open").send_keys(cheat_list)
    wait_text("codes-summary", lambda t: t.startswith("game.cht (retroarch): 3 cheats, 1 on"),
              "open the list")

    def switch(index):
        boxes = driver.find_elements(By.CSS_SELECTOR, "#codes-list .cheat input[type=checkbox]")
        before = text_of("codes-summary")
        boxes[index].click()
        wait.until(lambda d: text_of("codes-summary") != before)

    if not driver.find_elements(By.CSS_SELECTOR, "#codes-list .cheat .reason"):
        fail("the cheat that cannot run shows no reason")
    switch(0)  # Lives off
    switch(2)  # Money on
    switch(0)  # Lives on again
    wait_text("codes-summary", lambda t: "3 cheats, 2 on" in t, "switches")
    # Byte-exact, then with "whole blocks" as the window's CODE SET: the same bytes change.
    before = open(ram, "rb").read()
    expected = bytearray(before)
    expected[0x1F1234] = 0x09
    expected[0x1F1300:0x1F1304] = bytes([0x7F, 0x96, 0x98, 0x00])
    for whole_blocks, status in ((False, "applied: 3 records, 0 bytes read, 5 bytes written"),
                                 (True, "applied: 3 records, 2 blocks")):
        box = driver.find_element(By.ID, "codes-whole-blocks")
        if box.is_selected() != whole_blocks:
            box.click()
            wait_for(lambda: other_tab("GET", "codes")["repeat"]["wholeBlocks"] == whole_blocks,
                     "the whole blocks switch did not reach the program")
        with open(ram, "wb") as f:
            f.write(before)
        driver.execute_script("document.getElementById('codes-repeat-status').textContent = ''")
        driver.find_element(By.ID, "codes-apply").click()
        wait_text("codes-repeat-status", lambda t: t == status, "apply once")
        if open(ram, "rb").read() != bytes(expected):
            fail("apply once (whole blocks: %s) changed other bytes than the switched-on cheats "
                 "write" % whole_blocks)
    driver.find_element(By.ID, "codes-whole-blocks").click()
    wait_for(lambda: not other_tab("GET", "codes")["repeat"]["wholeBlocks"],
             "the whole blocks switch did not go off")

    # Repeating with "restore on switch-off": the game has changed lives and money since;
    # Lives switched off gets the game's value back, Money switched off with the box cleared
    # keeps the cheat's.
    play("301F1234,0003\r\n801F1300,1111\r\n")
    driver.find_element(By.ID, "codes-restore").click()
    wait.until(lambda d: d.find_element(By.ID, "codes-restore").is_selected())
    every = driver.find_element(By.ID, "codes-every")
    every.clear()
    every.send_keys("0.2")
    driver.find_element(By.ID, "codes-repeat").click()
    try:
        wait.until(lambda d: memory_byte(0x801F1234) == 9 and memory_byte(0x801F1300) == 0x7F)
    except Exception:
        fail("the repeat did not apply the cheats")
    shot("codes")
    switch(0)  # Lives off: put back
    try:
        wait.until(lambda d: memory_byte(0x801F1234) == 3)
    except Exception:
        fail("Lives switched off with the restore kept %d" % memory_byte(0x801F1234))
    driver.find_element(By.ID, "codes-restore").click()
    wait.until(lambda d: not d.find_element(By.ID, "codes-restore").is_selected())
    switch(2)  # Money off: stays
    time.sleep(0.8)
    if memory_byte(0x801F1234) != 3 or memory_byte(0x801F1300) != 0x7F:
        fail("after the switch-offs lives is %d and money's low byte %02X"
             % (memory_byte(0x801F1234), memory_byte(0x801F1300)))
    driver.find_element(By.ID, "codes-repeat").click()
    wait.until(lambda d: not d.find_element(By.ID, "codes-repeat").is_selected())
    time.sleep(0.5)
    # The game goes on from here as it was.
    play("301F1234,0003\r\n")

    # Search: lives 3, then 2, then 1 while the timer and noise change too.
    part("search")
    driver.find_element(By.CSS_SELECTOR, "#search-new button[type=submit]").click()
    wait_text("search-summary", lambda t: t.startswith("2097152 candidates"), "search new")
    play("301F1234,0002\r\n301F0200,0004\r\n301F0100,0010\r\n")
    Select(driver.find_element(By.ID, "search-test")).select_by_value("dec")
    driver.find_element(By.CSS_SELECTOR, "#search-next button[type=submit]").click()
    wait_text("search-summary", lambda t: t.startswith("2 candidates"), "search next dec")
    play("301F1234,0001\r\n301F0200,0004\r\n")
    Select(driver.find_element(By.ID, "search-test")).select_by_value("eq")
    driver.find_element(By.ID, "search-value").send_keys("1")
    driver.find_element(By.CSS_SELECTOR, "#search-next button[type=submit]").click()
    wait_text("search-summary", lambda t: t.startswith("1 candidate "), "search next eq 1")
    rows = driver.find_elements(By.CSS_SELECTOR, "#search-table tbody tr")
    if len(rows) != 1 or not rows[0].text.startswith("801F1234 3 1 01"):
        fail("the table shows " + repr([r.text for r in rows]))
    # The session is the CLI's: search list on it names the same address.
    listed = subprocess.run([CLI, "search", "list", "--session", session], check=True,
                            capture_output=True, text=True).stdout
    if not (listed.startswith("801F1234") and listed.split()[-1] == "301F1234,0001"):
        fail("search list on the page's session: " + listed)
    # Values refresh while few are left: the game changes lives, the table follows.
    driver.find_element(By.ID, "search-live").click()
    play("301F1234,0007\r\n")
    wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "#search-table tbody tr").text
               .startswith("801F1234 3 7 07"))
    driver.find_element(By.ID, "search-live").click()
    shot("search")
    # "Make code" with an edited value: a cheat in the Codes tab that writes it.
    row = driver.find_element(By.CSS_SELECTOR, "#search-table tbody tr")
    value = row.find_element(By.CSS_SELECTOR, "input")
    value.clear()
    value.send_keys("9")
    [b for b in row.find_elements(By.CSS_SELECTOR, "button") if b.text == "Make code"][0].click()
    wait.until(lambda d: "Added to Codes" in d.find_element(By.CSS_SELECTOR, "#search-table tbody tr").text)
    if requested("codes/add") != 1:
        fail("Make code did not add its cheat through codes/add")
    part("codes")
    wait.until(lambda d: any(e.get_attribute("value") == "801F1234 = 9"
                             for e in d.find_elements(By.CSS_SELECTOR, "#codes-list .name")))
    if "301F1234,0009" not in [e.get_attribute("value") for e in
                               driver.find_elements(By.CSS_SELECTOR, "#codes-list textarea")]:
        fail("the made code is not in the Codes tab")

    # Watch: the found address from the Search tab, refreshed, then frozen while the game
    # keeps changing it: each time the memory file gets its value back.
    part("search")
    row = driver.find_element(By.CSS_SELECTOR, "#search-table tbody tr")
    [b for b in row.find_elements(By.CSS_SELECTOR, "button") if b.text == "Watch"][0].click()
    part("watch")
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#watch-table tbody tr")) == 1)
    if requested("watch/add") != 1:
        fail("Watch on a search row did not add its entry through watch/add")
    every = driver.find_element(By.ID, "watch-every")
    every.clear()
    every.send_keys("0.2")
    driver.find_element(By.ID, "watch-auto").click()
    wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "#watch-table tbody tr").text
               .startswith("801F1234 801F1234 8 7 07"))
    for lives in (6, 5):
        play("301F1234,%04X\r\n" % lives)
        wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "#watch-table tbody tr").text
                   .startswith("801F1234 801F1234 8 %d" % lives))
    driver.find_element(By.CSS_SELECTOR, "#watch-table tbody input[type=checkbox]").click()
    wait.until(lambda d: "5" in d.find_element(By.CSS_SELECTOR, "#watch-table tbody tr").text)
    for lives in (4, 3, 2, 1):
        play("301F1234,%04X\r\n" % lives)
        try:
            wait.until(lambda d: memory_byte(0x801F1234) == 5)
        except Exception:
            fail("the frozen value was not put back after the game wrote %d" % lives)
    if len(driver.find_elements(By.CSS_SELECTOR, "#watch-table .plot polyline")) != 1:
        fail("no plot of the recent values")
    shot("watch")
    driver.find_element(By.ID, "watch-auto").click()

    # Memory: a hex view, a byte edited with verify, a change by the game highlighted.
    part("memory")
    collect_console()
    # A refused action says why on the problem line, in the server's words; the next action
    # that goes through clears it.
    address = driver.find_element(By.ID, "memory-address")
    address.clear()
    address.send_keys("80x")
    driver.find_element(By.CSS_SELECTOR, "#memory-form button[type=submit]").click()
    wait_text("problem", lambda t: t.startswith("memory read:") and "'80x'" in t, "a bad address")
    expect_refused("memory/read", 400)
    address.clear()
    address.send_keys("801F1200")
    driver.find_element(By.CSS_SELECTOR, "#memory-form button[type=submit]").click()
    wait.until(lambda d: not d.find_element(By.ID, "problem").is_displayed())
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#memory-view .byte")) == 256)
    cell = driver.find_elements(By.CSS_SELECTOR, "#memory-view .byte")[0x34]
    if cell.text != "05":  # as the frozen watch entry left it
        fail("byte 801F1234 shows " + cell.text)
    cell.click()
    field = driver.find_element(By.CSS_SELECTOR, "#memory-view input")
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys("09", Keys.ENTER)
    try:
        wait.until(lambda d: memory_byte(0x801F1234) == 9)
    except Exception:
        fail("the edited byte did not reach memory: %02X" % memory_byte(0x801F1234))
    wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#memory-view .byte")[0x34].text == "09")
    driver.find_element(By.ID, "memory-auto").click()
    play("301F1240,00AA\r\n301F12FF,0055\r\n")
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#memory-view .changed")) == 2)
    changed = [c.text for c in driver.find_elements(By.CSS_SELECTOR, "#memory-view .changed")]
    if changed != ["AA", "55"]:
        fail("highlighted as changed: %r" % changed)
    shot("memory")
    driver.find_element(By.ID, "memory-auto").click()

    check_two_tabs()
    check_languages()

    collect_console()
    if errors:
        fail("the browser's console logged errors: %r" % errors)
    print("browser test passed")
finally:
    driver.quit()
    server.terminate()
    try:
        server.wait(timeout=30)
    except subprocess.TimeoutExpired:
        server.kill()
    shutil.rmtree(work, ignore_errors=True)
