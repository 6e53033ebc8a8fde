#!/usr/bin/python3
# Opens one member key box with nothing but the format's description and python3-cryptography, to show a
# box made by the application is readable by any careful implementation.
# stdin: JSON {"recipientPrivate", "box" (unpadded base64url), "sender", "recipient", "document",
# "generation"}; stdout: the 48-byte payload as unpadded base64url.
import base64
import hashlib
import json
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF


def unb64(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


request = json.load(sys.stdin)
private = X25519PrivateKey.from_private_bytes(unb64(request["recipientPrivate"]))
recipient_public = private.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
box = unb64(request["box"])
if len(box) != 160:
    sys.exit("a member key box is 160 bytes")
ephemeral, sender_public, envelope = box[:32], box[32:64], box[64:]

secrets = private.exchange(X25519PublicKey.from_public_bytes(ephemeral)) + private.exchange(
    X25519PublicKey.from_public_bytes(sender_public))
salt = ephemeral + recipient_public + sender_public
key = HKDF(algorithm=hashes.SHA256(), length=32, salt=salt, info=b"member-key/v1").derive(secrets)

header, sealed = envelope[:32], envelope[32:]
version, suite, kind, flags = header[0], header[1], header[2], header[3]
key_id, nonce = header[4:20], header[20:32]
if key_id != hashlib.sha256(recipient_public).digest()[:16]:
    sys.exit("sealed to another identity key")
binding = "quirewell:v1:member-key:%s:%s:%d:%s" % (
    request["recipient"], request["document"], request["generation"], request["sender"])
payload = AESGCM(key).decrypt(nonce, sealed, header + binding.encode("utf-8"))
print(base64.urlsafe_b64encode(payload).decode("ascii").rstrip("="))
