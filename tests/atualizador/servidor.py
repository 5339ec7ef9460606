#!/usr/bin/env python3
"""Test https server for the updater: answers each path as rotas.json (re-read per request) says.

Usage: servidor.py ROOT CERT KEY PORTFILE LOGFILE
Routes: {"/path": {"status": 200, "arquivo": "file under ROOT" | "corpo": "text",
                   "redirecionar": "url", "pedacos": true (chunked), "travar_apos": bytes}}
Every request is logged as one JSON line {"caminho", "accept"}.
"""
import http.server
import json
import os
import shutil
import ssl
import sys
import time

raiz, cert, chave, arquivo_porta, arquivo_log = sys.argv[1:6]


class Manipulador(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(arquivo_log, "a") as log:
            log.write(json.dumps({"caminho": self.path, "accept": self.headers.get("Accept")}) + "\n")
        with open(os.path.join(raiz, "rotas.json")) as f:
            rota = json.load(f).get(self.path)
        if rota is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if "redirecionar" in rota:
            self.send_response(302)
            self.send_header("Location", rota["redirecionar"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        status = rota.get("status", 200)
        self.send_response(status)
        if status == 204:
            self.end_headers()
            return
        if "arquivo" in rota:
            caminho = os.path.join(raiz, rota["arquivo"])
            tamanho = os.path.getsize(caminho)
            corpo = open(caminho, "rb")
        else:
            dados = rota.get("corpo", "").encode()
            tamanho = len(dados)
            corpo = None
        pedacos = rota.get("pedacos", False)
        if pedacos:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(tamanho))
        self.end_headers()
        travar = rota.get("travar_apos")
        enviados = 0
        while True:
            bloco = corpo.read(1 << 16) if corpo else (dados if enviados == 0 else b"")
            if not bloco:
                break
            if travar is not None and enviados + len(bloco) > travar:
                bloco = bloco[: travar - enviados]
                self.escrever(bloco, pedacos)
                self.wfile.flush()
                time.sleep(120)
                return
            self.escrever(bloco, pedacos)
            enviados += len(bloco)
        if pedacos:
            self.wfile.write(b"0\r\n\r\n")

    def escrever(self, bloco, pedacos):
        if pedacos:
            self.wfile.write(b"%x\r\n" % len(bloco) + bloco + b"\r\n")
        else:
            self.wfile.write(bloco)


servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Manipulador)
servidor.daemon_threads = True
contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
contexto.load_cert_chain(cert, chave)
servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True)
with open(arquivo_porta + ".tmp", "w") as f:
    f.write(str(servidor.server_address[1]))
os.rename(arquivo_porta + ".tmp", arquivo_porta)
servidor.serve_forever()
