#!/usr/bin/python3
"""Regenerates Quillmoor's show: models, textures, music, script and settings.

    python3 tools/show/make_all.py                  # into the repository's assets/
    python3 tools/show/make_all.py --out DIR        # somewhere else
    python3 tools/show/make_all.py --without-music  # everything but the two MP3 files

Plain Python 3 (standard library only); the music also needs sox and lame."""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import music  # noqa: E402
import orlo  # noqa: E402
import scenery  # noqa: E402
import script  # noqa: E402
import textures  # noqa: E402


def generate(out, with_music=True):
    objects = os.path.join(out, "objects")
    os.makedirs(objects, exist_ok=True)
    textures.write_all(os.path.join(out, "textures"))
    scenery.write_all(objects)
    orlo.write(os.path.join(objects, "Orlo.gltf"))
    script.write_all(out)
    if with_music:
        music.write_all(os.path.join(out, "music"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.normpath(os.path.join(HERE, "..", "..", "assets")),
                        help="asset folder to write (default: the repository's assets/)")
    parser.add_argument("--without-music", action="store_true", help="skip the two music files (the slow part)")
    arguments = parser.parse_args()
    generate(arguments.out, with_music=not arguments.without_music)


if __name__ == "__main__":
    main()
