#!/bin/sh
# Writes requestTime-big.log: 1200 request-time lines, more than one insert batch of 1000.
cd "$(dirname "$0")"
i=0
while [ $i -lt 1200 ]; do
    s=$((i % 60)); m=$((i / 60 % 60))
    printf '[2024-05-21 09:%02d:%02d] 请求耗时：%d ms, uri=/api/order/detail?id=%d\n' $m $s $((i * 7 % 997)) $i
    i=$((i + 1))
done >requestTime-big.log
