#!/usr/bin/env bash
# The app's `recognize` reaches the offline recognizer through nginx over TLS on loopback, with
# a certificate made here and trusted through [speech] caFile, as behind a household's proxy.
set -euo pipefail
voicenotes=$1 speechd=$2
command -v nginx >/dev/null || { echo "nginx-recognize: nginx missing (nginx-light), skipped"; exit 0; }
command -v openssl >/dev/null || { echo "nginx-recognize: openssl missing, skipped"; exit 0; }
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "nginx-recognize: $*" >&2
  cat "$work/nginx.err" "$work/speechd.err" >&2 2>/dev/null || true
  exit 1
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost,IP:127.0.0.1 \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

key=nginx-test-key-5d0c2e
printf 'proxy %s\n' "$key" >"$work/speechd.keys"
chmod 600 "$work/speechd.keys"
mkfifo "$work/listening"
"$speechd" --listen 127.0.0.1:0 --key-file "$work/speechd.keys" --workers 1 \
  >"$work/listening" 2>"$work/speechd.err" &
pids+=($!)
read -r line <"$work/listening"
upstream=${line#listening http://}

port=$(free_port)
mkdir -p "$work/nginx"
cat >"$work/nginx.conf" <<CONF
daemon off;
pid $work/nginx.pid;
error_log $work/nginx.err;
events {}
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$port ssl;
    server_name localhost;
    ssl_certificate $work/cert.pem;
    ssl_certificate_key $work/key.pem;
    client_max_body_size 11m;
    # Bodies and replies in memory: run as root, nginx's workers could not write to $work.
    client_body_buffer_size 11m;
    proxy_buffering off;
    location / {
      proxy_pass http://$upstream;
      proxy_read_timeout 120s;
    }
  }
}
CONF
nginx -e "$work/nginx.err" -p "$work/nginx" -c "$work/nginx.conf" 2>>"$work/nginx.err" &
pids+=($!)
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done

flite -voice rms -t "please call the dentist" -o "$work/raw.wav"
sox -R "$work/raw.wav" -r 16000 -c 1 -b 16 "$work/speech.wav"
mkdir -p "$work/config/voicenotes"
settings() {
  cat >"$work/config/voicenotes/voicenotes.toml" <<TOML
[speech]
apiKey = "$key"
baseUrl = "https://localhost:$port"
$1
TOML
}
recognize() { env -u VOICENOTES_SPEECH_API_KEY XDG_CONFIG_HOME="$work/config" "$voicenotes" recognize "$work/speech.wav"; }

# Trusting the certificate, the transcript comes back through the proxy.
settings "caFile = \"$work/cert.pem\""
heard=$(recognize 2>&1) || fail "recognize through nginx failed: $heard"
grep -qi "call the dentist" <<<"$heard" || fail "heard through nginx: $heard"
grep -q "key=proxy recognize 200" "$work/speechd.err" || fail "no access line for the proxied request"

# Without it, the certificate is refused and nothing is taken for a transcript.
settings ""
if heard=$(recognize 2>&1); then fail "an untrusted certificate was accepted: $heard"; fi
grep -qi "certificate" <<<"$heard" || fail "the failure does not name the certificate: $heard"
echo "nginx-recognize: ok"
