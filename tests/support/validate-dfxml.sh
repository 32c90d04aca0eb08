#!/usr/bin/env bash
# Validates recovery reports against the DFXML schema in SCHEMA_DIR (dfxml.xsd with the schemas
# it imports beside it, as the schema repository lays them out), offline.
# usage: validate-dfxml.sh SCHEMA_DIR REPORT...
set -euo pipefail
if [ "$#" -lt 2 ]; then
  echo "usage: $0 SCHEMA_DIR REPORT..." >&2
  exit 2
fi
schema=$1/dfxml.xsd
shift
if [ ! -f "$schema" ]; then
  echo "$schema: no such file" >&2
  exit 2
fi
exec xmllint --noout --nonet --schema "$schema" "$@"
