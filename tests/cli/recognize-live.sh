#!/bin/bash
# recognize --roi on a guide-style sample card: the card is found with its
# corners near the true ones and read; a guide frame off the image finds
# nothing, reports zero corners and still reads the frame; a malformed guide
# frame is a usage error.
#   recognize-live.sh KARVEX DATA_DIR CARDS_DIR
set -u
KARVEX=$1 DATA=$2 CARDS=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ ! -f "$DATA/pntTVPENPDAKX.lib" ] || [ ! -f "$CARDS/truth.jsonl" ]; then
    [ "${CI:-}" = true ] && fail "dictionaries or sample cards missing"
    echo "skipped: no dictionaries or sample cards"; exit 0
fi
PY=/usr/bin/python3
CARD=$($PY -c '
import json, sys
for line in open(sys.argv[1] + "/truth.jsonl"):
    c = json.loads(line)
    if c["style"] == "guide":
        print(c["image"], ",".join(map(str, c["capture"]["guide"])))
        break' "$CARDS") || fail "no guide-style card"
set -- $CARD
IMAGE=$CARDS/$1 ROI=$2

OUT=$("$KARVEX" recognize --data "$DATA" --json --roi "$ROI" "$IMAGE") || fail "recognize --roi failed"
$PY - "$CARDS/truth.jsonl" "$(basename "$IMAGE")" "$OUT" <<'PYEOF' || fail "live reading: $OUT"
import json, math, sys
truth = next(json.loads(l) for l in open(sys.argv[1]) if json.loads(l)["image"] == sys.argv[2])
got = json.loads(sys.argv[3])
assert got["status"] == 0 and got["found"] is True, got
c = got["corners"]
found = [(c[0], c[1]), (c[2], c[3]), (c[6], c[7]), (c[4], c[5])]  # clockwise
diagonal = math.hypot(truth["width"], truth["height"])
worst = max(math.dist(f, t) for f, t in zip(found, truth["corners"]))
assert worst <= 0.015 * diagonal, (found, truth["corners"])
assert sum(len(v) for v in got["fields"].values()) >= 3, got["fields"]
PYEOF

OUT=$("$KARVEX" recognize --data "$DATA" --json --roi 5000,5000,6000,6000 "$IMAGE") || fail "off-frame guide"
echo "$OUT" | grep -q '"found":false,"corners":\[0,0,0,0,0,0,0,0\]' || fail "off-frame guide: $OUT"
echo "$OUT" | grep -q '"status":0' || fail "off-frame guide not read: $OUT"

"$KARVEX" recognize --data "$DATA" --roi 1,2,3 "$IMAGE" >/dev/null 2>&1
[ $? -eq 2 ] || fail "malformed --roi not refused"
echo "ok"
