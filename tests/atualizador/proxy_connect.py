#!/usr/bin/env python3
"""Test HTTP proxy that only tunnels: answers CONNECT host:port by opening that connection and
relaying bytes both ways; any other method gets 405. Every CONNECT is logged as one line
"host:port" before the tunnel opens.

Usage: proxy_connect.py PORTFILE LOGFILE [ADDRESS [PORT]]   (default 127.0.0.1, a free port)
The chosen port is written to PORTFILE once the proxy listens.
"""
import os
import select
import socket
import socketserver
import sys

arquivo_porta, arquivo_log = sys.argv[1:3]
endereco = sys.argv[3] if len(sys.argv) > 3 else "127.0.0.1"
porta = int(sys.argv[4]) if len(sys.argv) > 4 else 0


class Tunel(socketserver.StreamRequestHandler):
    rbufsize = 0  # unbuffered: no byte of the tunnel stays behind in a reader's buffer

    def handle(self):
        linha = self.rfile.readline(8192).decode("latin-1").strip()
        while self.rfile.readline(8192) not in (b"\r\n", b"\n", b""):
            pass
        partes = linha.split()
        if len(partes) != 3 or partes[0] != "CONNECT":
            self.wfile.write(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        with open(arquivo_log, "a") as log:
            log.write(partes[1] + "\n")
        host, _, porta_destino = partes[1].rpartition(":")
        try:
            destino = socket.create_connection((host.strip("[]"), int(porta_destino)), timeout=10)
        except OSError:
            self.wfile.write(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        destino.settimeout(None)
        self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        self.wfile.flush()
        cliente = self.connection
        with destino:
            while True:
                prontos, _, _ = select.select([cliente, destino], [], [], 300)
                if not prontos:
                    return
                for origem in prontos:
                    dados = origem.recv(65536)
                    if not dados:
                        return
                    (destino if origem is cliente else cliente).sendall(dados)


class Servidor(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


servidor = Servidor((endereco, porta), Tunel)
with open(arquivo_porta + ".tmp", "w") as f:
    f.write(str(servidor.server_address[1]))
os.rename(arquivo_porta + ".tmp", arquivo_porta)
servidor.serve_forever()
