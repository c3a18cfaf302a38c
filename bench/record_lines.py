#!/usr/bin/env python3
"""Writes a learning record of LINES lines as the game writes it (UTF-8 with BOM, CR LF), for
the report benchmarks: a pupil's answers over many days, in every group of a level, with the
wrong answers a class would give (a few per problem) and their monster lines.

Usage: bench/record_lines.py LINES OUT.CSV [SEED]"""
import datetime
import random
import sys

HEADER = "日時,主人公,主人公のレベル,問題のレベル,グループ,問題,解答,判定,秒,体力の減り,モンスターのせりふ"
LINES = ["なにっ、正解だと！？", "九九の８のだんをとなえてみな", "符号をよく見ろ！", "分母をそろえてからだ",
         "おしい！あと一歩だ", "\"そう, かんたんじゃないぞ\""]


def main():
    count, out = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    when = datetime.datetime(2026, 4, 8, 9, 0, 0)
    with open(out, "wb") as f:
        f.write(("\ufeff" + HEADER + "\r\n").encode("utf-8"))
        buf = []
        for i in range(count):
            when += datetime.timedelta(seconds=rng.randint(5, 90))
            level = 1 + (i // 50000) % 3
            group = rng.randint(1, 64)
            problem = rng.randint(1, 10)
            r = rng.random()
            right = str(group * problem)
            if r < 0.6:
                verdict, answer, said, hp = "正解", right, LINES[0], 0
            elif r < 0.8:
                verdict, answer, said, hp = "誤答", "-" + right if problem % 2 else right + "k2k", LINES[1 + problem % 5], 3
            elif r < 0.9:
                verdict, answer, said, hp = "想定外", str(rng.randint(0, 9)) + right[-1:], "", 4
            elif r < 0.96:
                verdict, answer, said, hp = "時間切れ", "", "", 4
            else:
                verdict, answer, said, hp = ("逃走", "", "", 0) if rng.random() < 0.5 else ("逃走失敗", "", "", 4)
            if answer.startswith("-"):
                answer = "'" + answer
            buf.append("%s,ミナ,%d,%d,%d,%d,%s,%s,%d,%d,%s\r\n" % (
                when.strftime("%Y-%m-%d %H:%M:%S"), 1 + i * 49 // count, level, group, problem, answer, verdict,
                rng.randint(2, 60), hp, said))
            if len(buf) == 10000:
                f.write("".join(buf).encode("utf-8"))
                buf = []
        f.write("".join(buf).encode("utf-8"))


if __name__ == "__main__":
    main()
