#!/usr/bin/env bash
# The Kubernetes manifest passes the offline check (the API schema, the restricted Pod Security
# Standard and the deployment's rules), and the check catches each fault of a table of broken
# copies.
set -euo pipefail
root=$1
check=$root/deploy/kubernetes/check_manifests.py
manifest=$root/deploy/kubernetes/zarazi-serve.yaml
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
/usr/bin/python3 "$check" "$manifest" "$root/deploy/Dockerfile" || fail "the manifest does not pass"

# Each case: a Python statement on d (the Deployment) or docs, and a word the fault names.
while IFS='|' read -r what change expect; do
  /usr/bin/python3 - "$manifest" "$work/broken.yaml" "$change" <<'PY'
import sys, yaml
docs = list(yaml.safe_load_all(open(sys.argv[1])))
d = docs[0]
c = d["spec"]["template"]["spec"]["containers"][0]
exec(sys.argv[3])
yaml.safe_dump_all(docs, open(sys.argv[2], "w"))
PY
  if out=$(/usr/bin/python3 "$check" "$work/broken.yaml" "$root/deploy/Dockerfile"); then fail "$what: passed"; fi
  echo "$out" | grep -q -- "$expect" || fail "$what: $out"
done <<'CASES'
a misspelt field|c["securityContext"]["runAsNonroot"] = True|runAsNonroot: no such field
a port given as text|c["ports"][0]["containerPort"] = "8080"|containerPort: expected int
a container without a name|del c["name"]|name: Invalid value for `name`, must not be `None`
a root user|d["spec"]["template"]["spec"]["securityContext"]["runAsUser"] = 0|runAsUser must be a numeric user
capabilities kept|c["securityContext"]["capabilities"] = {}|must drop ALL
privilege escalation|c["securityContext"]["allowPrivilegeEscalation"] = True|allowPrivilegeEscalation must be false
liveness behind readiness's endpoint|c["livenessProbe"]["httpGet"]["path"] = "/readyz"|endpoints of their own
replicas beside the autoscaler|d["spec"]["replicas"] = 3|replicas beside an autoscaler
no disruption budget|docs.pop()|no PodDisruptionBudget
an image no build makes|c["image"] = "zarazi-serve:latest"|not the one the documented build tags
a host path volume|d["spec"]["template"]["spec"]["volumes"].append({"name": "h", "hostPath": {"path": "/"}})|restricted policy refuses
CASES
echo "kubernetes manifest: ok"
