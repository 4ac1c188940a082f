"""The Python binding against the built library and the sample cards."""
import os
import threading

import pytest

import karvex

CARDS = os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared", "cards")
SCAN = os.path.join(CARDS, "public_0002.jpg")


def require_cards():
    if not os.path.exists(SCAN):
        if os.environ.get("CI") == "true":
            pytest.fail("sample cards missing in CI")
        pytest.skip("sample cards missing")


def test_version():
    assert karvex.version() == "Karvex SDK 2.3.2.6"


def test_read_path_and_bytes_agree():
    require_cards()
    from_path = karvex.read(SCAN)
    with open(SCAN, "rb") as f:
        from_bytes = karvex.read(f.read())
    assert set(from_path.to_dict()) == set(karvex.FIELD_KEYS)
    assert from_path.to_dict() == from_bytes.to_dict()
    for values in from_path.fields.values():
        for field in values:
            assert len(field.chars) == len(field.text)


def test_arrays_and_pillow_images():
    require_cards()
    np = pytest.importorskip("numpy")
    Image = pytest.importorskip("PIL.Image")
    picture = Image.open(SCAN)
    rgb = np.asarray(picture.convert("RGB"))
    gray = np.asarray(picture.convert("L"))
    for image in (rgb, gray, picture, picture.convert("L")):
        assert isinstance(karvex.read(image), karvex.Card)


@pytest.mark.parametrize("make, message", [
    (lambda tmp: os.path.join(tmp, "missing.jpg"), "no such file"),
    (lambda tmp: _write(tmp, "empty.jpg", b""), "empty file"),
    (lambda tmp: _write(tmp, "text.jpg", b"hello, not a picture at all"), "not an image"),
    (lambda tmp: _write(tmp, "cut.png", b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR"), "truncated"),
    (lambda tmp: tmp, "a folder"),
])
def test_unreadable_files_say_why(tmp_path, make, message):
    with pytest.raises(karvex.KarvexError, match=message):
        karvex.read(make(str(tmp_path)))


def _write(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def test_bad_arguments():
    np = pytest.importorskip("numpy")
    with pytest.raises(karvex.KarvexError, match="uint8"):
        karvex.read(np.zeros((20, 20), dtype=np.float32))
    with pytest.raises(karvex.KarvexError, match="H x W"):
        karvex.read(np.zeros((2, 2, 2, 2), dtype=np.uint8))
    with pytest.raises(karvex.KarvexError, match="empty"):
        karvex.read(b"")
    with pytest.raises(karvex.KarvexError, match="template"):
        karvex.read(SCAN, template=7)
    with pytest.raises(karvex.KarvexError, match="source"):
        karvex.read(SCAN, source="fax machine")
    with pytest.raises(karvex.KarvexError):
        karvex.read(3.5)
    # 1 x 1 images are refused or read as nothing, never a crash.
    try:
        karvex.read(np.zeros((1, 1), dtype=np.uint8))
    except karvex.KarvexError:
        pass


def test_split_phones():
    assert karvex.split_phones("010-62345678/62345679 13812345678")[-1] == "13812345678"
    with pytest.raises(karvex.KarvexError):
        karvex.split_phones(None)


def test_detect_edges_returns_corners():
    np = pytest.importorskip("numpy")
    frame = np.full((720, 1280), 200, dtype=np.uint8)
    edges = karvex.detect_edges(frame, (200, 100, 1080, 620))
    assert isinstance(edges.found, bool) and len(edges.corners) == 4


def test_vcard_is_escaped_and_crlf():
    card = karvex.Card({"name": [karvex.Field("王玉悦", (0, 0, 1, 1), [])],
                        "company": [karvex.Field("A; B, C", (0, 0, 1, 1), [])],
                        "address": [karvex.Field("无锡市" * 40, (0, 0, 1, 1), [])]})
    text = card.to_vcard()
    assert text.startswith("BEGIN:VCARD\r\nVERSION:3.0\r\n") and text.endswith("END:VCARD\r\n")
    assert "ORG:A\\; B\\, C\r\n" in text and "N:王;玉悦;;;\r\n" in text
    assert all(len(line.encode("utf-8")) <= 75 for line in text.split("\r\n"))


def test_threads_share_the_library():
    require_cards()
    results = []
    threads = [threading.Thread(target=lambda: results.append(karvex.read(SCAN).to_dict()))
               for _ in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(results) == 3 and all(r == results[0] for r in results)
