#!/usr/bin/env bash
# Writes the presence seeds: byte streams as the Discord application sends them, each frame an
# opcode and a length (little-endian 32-bit) and a JSON body. Every stream but one opens with the
# READY that ends a handshake, so the fuzzer starts past it.
set -euo pipefail
export LC_ALL=C # lengths in bytes
cd "$(dirname "$0")/presence"

le32() { # one little-endian 32-bit integer
    local v=$1
    printf "\\$(printf %03o $((v & 255)))\\$(printf %03o $((v >> 8 & 255)))"
    printf "\\$(printf %03o $((v >> 16 & 255)))\\$(printf %03o $((v >> 24 & 255)))"
}
frame() { # opcode, body
    le32 "$1"
    le32 "${#2}"
    printf '%s' "$2"
}

ready='{"cmd":"DISPATCH","data":{"v":1,"config":{"cdn_host":"cdn.discordapp.com","api_endpoint":"//discord.com/api","environment":"production"},"user":{"id":"1","username":"player","discriminator":"0","avatar":null}},"evt":"READY","nonce":null}'
# The marker fuzz_presence swaps for the nonce the client sends, "<its pid>-1".
answer='{"cmd":"SET_ACTIVITY","data":{"details":"In a match","assets":{"large_image":"logo"},"timestamps":{"start":1700000000}},"evt":null,"nonce":"<our nonce>"}'
refusal='{"cmd":"SET_ACTIVITY","data":{"code":4000,"message":"child \"activity\" fails"},"evt":"ERROR","nonce":"<our nonce>"}'

frame 1 "$ready" >ready
{ frame 1 "$ready"; frame 3 '{"ping":1}'; frame 1 "$answer"; } >ping
{ frame 1 "$ready"; frame 2 '{"code":1000,"message":"Closed by the user"}'; } >close
frame 2 '{"code":4000,"message":"Invalid Client ID"}' >handshake_refused
{ frame 1 "$ready"; frame 1 "$answer"; frame 3 '{}'; } >activity_answer
{ frame 1 "$ready"; frame 1 "$refusal"; } >activity_refused
