#!/usr/bin/env python3
"""Writes the input of the import benchmark into OUT:

  OUT/one/requestTime-all.log      all the request-time lines in one file
  OUT/ten/requestTime-NN.log       the same lines cut into FILES files, in order
  OUT/empty/requestTime-empty.log  an empty file, the memory baseline
  OUT/tsv/all.tsv, OUT/tsv/NN.tsv  the same rows as tab-separated columns for LOAD DATA
  OUT/expected                     shell assignments: rows, sums and the average URI length

One line in eight is other chatter of the service, as in real logs. URIs are 40 to 120
bytes, some with UTF-8 text, none with a tab or a backslash, so that the TSV needs no
escaping. The same seed gives the same bytes on every run.

usage: make_request_logs.py OUT [LINES] [FILES]
"""
import os
import random
import sys

PATHS = [
    "/api/order/list", "/api/order/detail", "/api/user/info", "/api/report/export",
    "/api/v2/goods/search", "/api/cart/items", "/api/payment/callback/wechat",
    "/api/v1/shop/{id}/coupons/available", "/api/member/points/history",
    "/static/js/chunk-vendors.{id}.js", "/api/logistics/track",
]
WORDS = ["手机", "笔记本", "keyboard", "monitor", "耳机", "created_at", "desc", "asc", "华东", "beijing"]


def make_uri(rng):
    path = rng.choice(PATHS).replace("{id}", str(rng.randrange(10 ** 3, 10 ** 9)))
    uri = path
    sep = "?"
    target = rng.randrange(40, 121)
    while len(uri.encode()) < target:
        key = rng.choice(["page", "size", "sort", "keyword", "id", "userId", "ts", "region", "sign"])
        if key in ("keyword", "sort", "region"):
            value = rng.choice(WORDS)
        elif key == "sign":
            value = "%032x" % rng.getrandbits(128)
        else:
            value = str(rng.randrange(1, 10 ** rng.randrange(1, 12)))
        uri += f"{sep}{key}={value}"
        sep = "&"
    # Cut on a character boundary so that the URI stays valid UTF-8 and within 120 bytes.
    while len(uri.encode()) > 120:
        uri = uri[:-1]
    return uri


def main():
    out = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 200_000
    files = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    rng = random.Random(20240520)
    for sub in ("one", "ten", "empty", "tsv"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    open(os.path.join(out, "empty", "requestTime-empty.log"), "wb").close()

    per_file = -(-lines // files)
    one = open(os.path.join(out, "one", "requestTime-all.log"), "wb")
    all_tsv = open(os.path.join(out, "tsv", "all.tsv"), "wb")
    part = part_tsv = None
    duration_sum = uri_bytes = 0
    for i in range(lines):
        if i % per_file == 0:
            if part:
                part.close()
                part_tsv.close()
            n = i // per_file
            part = open(os.path.join(out, "ten", "requestTime-%02d.log" % n), "wb")
            part_tsv = open(os.path.join(out, "tsv", "%02d.tsv" % n), "wb")
        second = i // 40
        stamp_time = "%02d:%02d:%02d" % (second // 3600 % 24, second // 60 % 60, second % 60)
        stamp = "2024-05-20 " + stamp_time
        millis = i % 1000
        duration = int(rng.expovariate(1 / 80))
        uri = make_uri(rng)
        text = ""
        if i % 7 == 6:
            text += (f"{stamp}.{millis:03d} INFO  [http-nio-8080-exec-{i % 200}] "
                     f"c.z.f.s.OrderService - order {i} saved, items={i % 13}\n")
        text += (f"{stamp}.{millis:03d} INFO  [http-nio-8080-exec-{i % 200}] c.z.f.f.RequestTimeFilter - "
                 f"[{stamp}] 请求耗时：{duration} ms, uri={uri}\n")
        data = text.encode()
        one.write(data)
        part.write(data)
        row = f"{stamp}\t{duration}\t{uri}\t\t\n".encode()
        all_tsv.write(row)
        part_tsv.write(row)
        duration_sum += duration
        uri_bytes += len(uri.encode())
    for f in (one, all_tsv, part, part_tsv):
        f.close()
    with open(os.path.join(out, "expected"), "w") as f:
        f.write(f"expected_rows={lines}\nexpected_duration_sum={duration_sum}\n"
                f"expected_uri_bytes={uri_bytes}\navg_uri_bytes={uri_bytes / lines:.1f}\n")


if __name__ == "__main__":
    main()
