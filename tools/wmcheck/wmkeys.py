#!/usr/bin/env python3
"""Real keys and clicks (xdotool) under a window manager: after every way of closing a window,
does the next key act? Counts per way, ten tries each, and whole-screen shots (import).
Usage: wmkeys.py DISPLAY WMNAME SCALE OUTDIR GAMES
GAMES holds keysgame/ and battlegame/, prepared by run.sh. PARTS=okw,map,battle picks parts."""
import os, subprocess, sys, time

disp, wm, scale, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
GAMES = sys.argv[5].rstrip("/") + "/"
os.makedirs(out, exist_ok=True)
env = dict(os.environ, DISPLAY=disp, SDL_AUDIODRIVER="dummy")
env.pop("QT_QPA_PLATFORM", None)


def sh(*a, check=False):
    r = subprocess.run(list(a), env=env, capture_output=True, text=True)
    return r.stdout.strip()


def xdo(*a):
    return sh("xdotool", *a)


def windows(name):
    o = xdo("search", "--onlyvisible", "--name", "^" + name + "$")
    return [w for w in o.split() if w]


def wait_window(name, present=True, t=3.0):
    end = time.time() + t
    while time.time() < end:
        if bool(windows(name)) == present:
            return True
        time.sleep(0.05)
    return False


def geom(w):
    o = xdo("getwindowgeometry", "--shell", w)
    d = dict(l.split("=") for l in o.splitlines() if "=" in l)
    return int(d["X"]), int(d["Y"]), int(d["WIDTH"]), int(d["HEIGHT"])


def click_in(w, twx, twy):
    """Clicks at twips (twx, twy) inside window w's client area."""
    xdo("mousemove", "--window", w, str(twx * scale // 15), str(twy * scale // 15))
    time.sleep(0.05)
    xdo("click", "1")


def key(k):
    xdo("key", "--clearmodifiers", k)
    time.sleep(0.12)


def shot(name):
    sh("import", "-window", "root", os.path.join(out, name + ".png"))


def start(game, level_keys=True):
    p = subprocess.Popen([game + "/talorix", "--no-sound", "--scale", str(scale), "--seed", "1"], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not wait_window("ＴＡＬＯＲＩＸ", t=10):
        raise SystemExit("the game did not open")
    time.sleep(1.0)
    return p


def title_to_game(okclose):
    """Slot 1, a name, Return; okw closed by okclose ('mouse' or 'return')."""
    main = windows("ＴＡＬＯＲＩＸ")[0]
    click_in(main, 2880 + 500, 2520 + 120)  # List1, line 1
    time.sleep(0.2)
    xdo("type", "--delay", "60", "ken")
    key("Return")
    if not wait_window("確認"):
        return False
    okw = windows("確認")[0]
    if okclose == "mouse":
        # The OK button stands above Cancel at the window's left, under the summary.
        x, y, w, h = geom(okw)
        click_in(okw, 120 + 367, h * 15 // scale - 1545 + 120 + 187)
    else:
        key("Return")
    return wait_window("確認", present=False)


results = {}


def count(name, ok):
    a = results.setdefault(name, [0, 0])
    a[0] += 1 if ok else 0
    a[1] += 1


def crest_opens():
    """The oracle: B opens the crest window; it is closed again with Return."""
    key("b")
    ok = wait_window("紋章", t=1.5)
    if ok:
        key("Return")
        wait_window("紋章", present=False)
    return ok


def map_part():
    # --- the map: the sign left of the start, closed three ways; the help; the quit window ---
    p = start(GAMES + "keysgame")
    title_to_game("return")
    for trial in range(10):
        for how in ("mouse", "space", "return"):
            key("Left")  # bump into the sign: the message window
            if not wait_window("看板", t=1.5):
                count("message: the key that opens it", False)
                continue
            if trial == 0 and how == "mouse":
                shot("message")
            for page in range(2):
                w = windows("看板")
                if not w:
                    break
                if how == "mouse":
                    click_in(w[0], 2400 + 367, 2400 + 187)
                    time.sleep(0.2)
                elif how == "space":
                    key("space")
                else:
                    key("Return")
            closed = wait_window("看板", present=False)
            count("message closed by " + how + ", then B", closed and crest_opens())
        # the help: End, then ゲームに戻る with the mouse
        key("End")
        if wait_window("ＴＡＬＯＲＩＸ ヘルプ", t=3):
            if trial == 0:
                time.sleep(0.5)
                shot("help")
            h = windows("ＴＡＬＯＲＩＸ ヘルプ")[0]
            x, y, w, hh = geom(h)
            xdo("mousemove", "--window", h, str(w - 8 * scale - 30 * scale), str(hh - 6 * scale - 12 * scale))
            time.sleep(0.05)
            xdo("click", "1")
            time.sleep(0.3)
            count("help left with ゲームに戻る, then B", crest_opens())
        else:
            count("help left with ゲームに戻る, then B", False)
        # the quit window: Q, ｷｬﾝｾﾙ with the mouse
        key("q")
        if wait_window("終了"):
            e = windows("終了")[0]
            click_in(e, 1080 + 427, 1920 + 187)
            wait_window("終了", present=False)
            count("quit window cancelled (mouse), then B", crest_opens())
        else:
            count("quit window cancelled (mouse), then B", False)
        # the crest window itself closed with the mouse, then B again
        key("b")
        if wait_window("紋章"):
            c = windows("紋章")[0]
            x, y, w, hh = geom(c)
            click_in(c, (w * 15 // scale - 735) // 2 - 60 + 367, hh * 15 // scale - 150 - 188)
            closed = wait_window("紋章", present=False)
            if not closed:
                key("Return")
                wait_window("紋章", present=False)
            count("crest window closed (mouse), then B", closed and crest_opens())
    shot("map-end")
    p.kill()
    p.wait()
    time.sleep(0.5)


def battle_part():
    # --- the battle:     every OK box closed with the mouse, then a digit and Return must judge ---
    p = start(GAMES + "battlegame")
    title_to_game("return")
    battle = None
    for step in range(40):
        key("Down" if step % 2 == 0 else "Up")
        if wait_window("モンスターが現れた！", t=0.6):
            battle = windows("モンスターが現れた！")[0]
            break
    if not battle:
        count("battle OK box (mouse), then 9 Return", False)
    else:
        time.sleep(0.5)
        key("9")
        key("Return")
        for trial in range(10):
            if not wait_window("確認", t=2):
                count("battle OK box (mouse), then 9 Return", False)
                break
            if trial == 0:
                shot("battle-ok")
            c = windows("確認")[0]
            click_in(c, 120 + 367, 120 + 187)
            wait_window("確認", present=False)
            time.sleep(0.15)
            key("9")
            key("Return")
            count("battle OK box (mouse), then 9 Return", wait_window("確認", t=1.5))
        shot("battle-end")
    p.kill()
    p.wait()


def okw_part():
    for i in range(10):
        p = start(GAMES + "keysgame")
        ok = title_to_game("mouse")
        if i == 0:
            shot("first-map")
        count("okw OK (mouse), then B", ok and crest_opens())
        p.kill()
        p.wait()
        time.sleep(0.3)


PARTS = os.environ.get("PARTS", "okw,map,battle")
if "okw" in PARTS:
    okw_part()
if "map" in PARTS:
    map_part()
if "battle" in PARTS:
    battle_part()
for k, (good, n) in results.items():
    print(f"{wm} scale {scale}: {k}: {good} of {n}")
