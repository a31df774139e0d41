#!/usr/bin/python3
"""Writes the picture fixtures (PNG, JPEG, and a WMF that wraps a DIB) as rich edit and Word embed them."""
import struct, subprocess, zlib, os

here = os.path.dirname(os.path.abspath(__file__))

def hexlines(data, width=128):
    h = data.hex()
    return "\r\n".join(h[i:i + width] for i in range(0, len(h), width))

def png(w, h):
    rows = []
    for y in range(h):
        row = b"\x00" + b"".join(bytes([(x * 60) % 256, (y * 80) % 256, 200]) for x in range(w))
        rows.append(row)
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))

def dib(w, h):
    stride = (w * 3 + 3) & ~3
    bits = b""
    for y in range(h):
        row = b"".join(bytes([200, (y * 16) % 256, (x * 12) % 256]) for x in range(w))
        bits += row + b"\x00" * (stride - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    return header + bits

def wmf_with_dib(w, h):
    d = dib(w, h)
    if len(d) % 2:
        d += b"\x00"
    records = b""
    # META_SETWINDOWORG, META_SETWINDOWEXT, then META_STRETCHDIB with the bitmap
    records += struct.pack("<IHhh", 5, 0x020B, 0, 0)
    records += struct.pack("<IHhh", 5, 0x020C, h, w)
    params = struct.pack("<IHhhhhhhhh", 0x00CC0020, 0, h, w, 0, 0, h, w, 0, 0)
    size_words = (6 + len(params) + len(d)) // 2
    records += struct.pack("<IH", size_words, 0x0F43) + params + d
    records += struct.pack("<IH", 3, 0)
    total_words = (18 + len(records)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, total_words, 0, size_words, 0)
    return header + records

def emf_with_dib(w, h):
    d = dib(w, h)
    bmi, bits = d[:40], d[40:]
    header = struct.pack("<II", 1, 88) + b"\x00" * 32 + b" EMF" + b"\x00" * 44
    body = struct.pack("<iiii", 0, 0, w - 1, h - 1) + struct.pack("<iiiiii", 0, 0, 0, 0, w, h)
    body += struct.pack("<IIII", 80, len(bmi), 80 + len(bmi), len(bits)) + struct.pack("<IIii", 0, 0x00CC0020, w, h)
    record = struct.pack("<II", 0x51, 8 + len(body) + len(bmi) + len(bits)) + body + bmi + bits
    eof = struct.pack("<IIIII", 14, 20, 0, 0, 20)
    return header + record + eof

def write(name, text):
    with open(os.path.join(here, name), "w", newline="") as f:
        f.write(text)

HEAD = "{\\rtf1\\ansi\\ansicpg1254\\deff0\\nouicompat\\deflang1055{\\fonttbl{\\f0\\fnil\\fcharset162 Tahoma;}}\r\n" \
       "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\f0\\fs20 "

write("picture_png.rtf", HEAD + "Resim:{\\pict{\\*\\picprop}\\pngblip\\picw4\\pich3\\picwgoal1500\\pichgoal1125 \r\n"
      + hexlines(png(4, 3)) + "\r\n}\\par\r\n}\r\n")

jpeg_path = os.path.join(here, "_tmp.jpg")
subprocess.run(["convert", "-size", "32x24", "gradient:red-blue", "-quality", "80", jpeg_path], check=True)
jpeg = open(jpeg_path, "rb").read()
os.remove(jpeg_path)
write("picture_jpeg_word.rtf", "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\froman\\fcharset162 Times New Roman;}}\r\n"
      "\\pard\\plain\\f0\\fs24 \\'d6nce {\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}}"
      "\\picscalex50\\picscaley50\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\picw847\\pich635\\picwgoal2400\\pichgoal1800"
      "\\jpegblip\\bliptag-12345{\\*\\blipuid 0123456789abcdef0123456789abcdef}\r\n" + hexlines(jpeg)
      + "}}{\\nonshppict{\\pict\\picscalex50\\picscaley50\\picw847\\pich635\\picwgoal2400\\pichgoal1800\\wmetafile8 "
      "010009000003}} sonra\\par\r\n}")

write("picture_wmf.rtf", HEAD + "{\\pict{\\*\\picprop}\\wmetafile8\\picw529\\pich397\\picwgoal300\\pichgoal225 \r\n"
      + hexlines(wmf_with_dib(20, 15)) + "\r\n}\\par\r\n}\r\n")

write("picture_emf.rtf", HEAD + "{\\pict\\emfblip\\picw1058\\pich794\\picwgoal600\\pichgoal450 \r\n"
      + hexlines(emf_with_dib(40, 30)) + "\r\n}\\par\r\n}\r\n")

write("picture_dib.rtf", HEAD + "{\\pict\\dibitmap0\\picw12\\pich8 \r\n" + hexlines(dib(12, 8)) + "\r\n}\\par\r\n}\r\n")
