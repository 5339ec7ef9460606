#!/usr/bin/env python3
"""Writes a .tar.gz from a JSON list of entries, hostile ones included, for the updater's tests.

Usage: fazer_tar.py OUT.tar.gz ENTRIES.json
Entry: {"nome": str, "tipo": "arquivo"|"dir"|"link"|"rigido"|"char"|"fifo",
        "conteudo": str, "tamanho": int (zero bytes), "aleatorio": int (random bytes),
        "modo": int, "alvo": str}
"""
import io
import json
import os
import sys
import tarfile

saida, arquivo_entradas = sys.argv[1:3]
with open(arquivo_entradas) as f:
    entradas = json.load(f)

tipos = {"arquivo": tarfile.REGTYPE, "dir": tarfile.DIRTYPE, "link": tarfile.SYMTYPE,
         "rigido": tarfile.LNKTYPE, "char": tarfile.CHRTYPE, "fifo": tarfile.FIFOTYPE}

with tarfile.open(saida, "w:gz", compresslevel=1, format=tarfile.PAX_FORMAT) as tar:
    for e in entradas:
        info = tarfile.TarInfo(e["nome"])
        info.type = tipos[e.get("tipo", "arquivo")]
        info.mode = e.get("modo", 0o755 if info.type == tarfile.DIRTYPE else 0o644)
        info.mtime = 1700000000
        if "alvo" in e:
            info.linkname = e["alvo"]
        if info.type == tarfile.CHRTYPE:
            info.devmajor, info.devminor = 1, 3
        dados = None
        if info.type == tarfile.REGTYPE:
            if "aleatorio" in e:
                dados = os.urandom(e["aleatorio"])
            elif "tamanho" in e:
                dados = bytes(e["tamanho"])
            else:
                dados = e.get("conteudo", "").encode()
            info.size = len(dados)
        tar.addfile(info, io.BytesIO(dados) if dados is not None else None)
