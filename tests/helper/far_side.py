#!/usr/bin/env python3
"""The far side of the test network: TCP and UDP echo, HTTP, DNS and a bulk source (port
7002, for the benchmarks), the first four logging who they heard from, so that a test can tell traffic that came through the VPN server (its own
address) from traffic that left the client directly."""
import socket, socketserver, struct, sys, threading, http.server

log_path = sys.argv[1]
lock = threading.Lock()

def note(kind, peer):
    with lock, open(log_path, "a") as log:
        log.write(f"{kind} {peer}\n")

def peer_of(address):
    host = address[0]
    return host[7:] if host.startswith("::ffff:") else host

class Dual(socketserver.ThreadingMixIn):
    address_family = socket.AF_INET6
    allow_reuse_address = True
    daemon_threads = True
    def server_bind(self):
        self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        super().server_bind()

class TcpEcho(socketserver.BaseRequestHandler):
    def handle(self):
        note("tcp", peer_of(self.client_address))
        data = self.request.recv(4096)
        if data:
            self.request.sendall(data)

class UdpEcho(socketserver.BaseRequestHandler):
    def handle(self):
        data, sock = self.request
        note("udp", peer_of(self.client_address))
        sock.sendto(data, self.client_address)

def dns_answer(query):
    ident, flags, qd = struct.unpack("!HHH", query[:6])
    pos = 12
    labels = []
    while query[pos]:
        labels.append(query[pos + 1:pos + 1 + query[pos]].decode())
        pos += query[pos] + 1
    qtype, qclass = struct.unpack("!HH", query[pos + 1:pos + 5])
    question = query[12:pos + 5]
    answers = b""
    if qtype == 1:
        rdata = socket.inet_pton(socket.AF_INET, "198.18.0.2")
    elif qtype == 28:
        rdata = socket.inet_pton(socket.AF_INET6, "2001:db8::2")
    elif qtype == 16:
        rdata = b"\x07vexlora"
    else:
        rdata = None
    if rdata is not None:
        answers = b"\xc0\x0c" + struct.pack("!HHIH", qtype, 1, 60, len(rdata)) + rdata
    header = struct.pack("!HHHHHH", ident, 0x8180, 1, 1 if answers else 0, 0, 0)
    return header + question + answers, qtype

class DnsUdp(socketserver.BaseRequestHandler):
    def handle(self):
        data, sock = self.request
        answer, qtype = dns_answer(data)
        note(f"dns{qtype}", peer_of(self.client_address))
        sock.sendto(answer, self.client_address)

class DnsTcp(socketserver.BaseRequestHandler):
    def handle(self):
        length = struct.unpack("!H", self.request.recv(2))[0]
        answer, qtype = dns_answer(self.request.recv(length))
        note(f"dns{qtype}", peer_of(self.client_address))
        self.request.sendall(struct.pack("!H", len(answer)) + answer)

class Bulk(socketserver.BaseRequestHandler):
    """Sends as many bytes as the first line asks for, then closes."""
    def handle(self):
        line = b""
        while not line.endswith(b"\n"):
            chunk = self.request.recv(64)
            if not chunk:
                return
            line += chunk
        left = int(line)
        block = b"\0" * 65536
        while left > 0:
            sent = self.request.send(block[:min(left, len(block))])
            left -= sent

class Http(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        note("http", peer_of(self.client_address))
        body = b"far side\n"
        self.send_response(204 if self.path == "/generate_204" else 200)
        self.send_header("Content-Length", "0" if self.path == "/generate_204" else str(len(body)))
        self.end_headers()
        if self.path != "/generate_204":
            self.wfile.write(body)
    def log_message(self, *args):
        pass

class TcpServer(Dual, socketserver.TCPServer): pass
class UdpServer(Dual, socketserver.UDPServer): pass
class HttpServer(Dual, http.server.HTTPServer): pass

servers = [TcpServer(("::", 7000), TcpEcho), UdpServer(("::", 7001), UdpEcho),
           UdpServer(("::", 53), DnsUdp), TcpServer(("::", 53), DnsTcp), HttpServer(("::", 8080), Http),
           TcpServer(("::", 7002), Bulk)]
for server in servers:
    threading.Thread(target=server.serve_forever, daemon=True).start()
print("ready", flush=True)
threading.Event().wait()
