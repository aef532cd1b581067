#!/usr/bin/python3
"""Checks Kubernetes manifests offline, with no cluster.

Every object is checked against the Kubernetes API schema as Debian's python3-kubernetes
carries it (its models are generated from the API's OpenAPI schema: the fields of every type,
their types, which are required, and the allowed values of enumerations): an unknown field, a
field of the wrong type or a missing required one is an error. Then the deployment's own
rules: the restricted Pod Security Standard, probes on their own endpoints, a preStop delay,
no replicas beside an autoscaler, a disruption budget and topology spread for the pods, and
the image that deploy/Dockerfile's documented build tags.

    check_manifests.py MANIFEST.yaml [DOCKERFILE]

Prints one line per fault and exits 1 when there is any.
"""
import re
import sys

import kubernetes.client as k8s
import yaml

# (apiVersion, kind) -> model. python3-kubernetes 22 describes Kubernetes 1.22, where the
# autoscaling/v2 HorizontalPodAutoscaler was still v2beta2: the same fields, checked with it.
MODELS = {
    ("apps/v1", "Deployment"): k8s.V1Deployment,
    ("v1", "Service"): k8s.V1Service,
    ("autoscaling/v2", "HorizontalPodAutoscaler"): k8s.V2beta2HorizontalPodAutoscaler,
    ("policy/v1", "PodDisruptionBudget"): k8s.V1PodDisruptionBudget,
}


def model_fault(cls, attr, value):
    """The model's own check of one field's value (required, enumerations), or None."""
    obj = cls.__new__(cls)
    config = k8s.Configuration()
    config.client_side_validation = True
    obj.local_vars_configuration = config
    try:
        setattr(obj, attr, value)
    except ValueError as e:
        return str(e)
    return None


def check(value, kind, path, faults):
    if kind.startswith("list["):
        if not isinstance(value, list):
            faults.append(f"{path}: expected a list")
            return
        for i, v in enumerate(value):
            check(v, kind[5:-1], f"{path}[{i}]", faults)
        return
    if kind.startswith("dict("):
        if not isinstance(value, dict):
            faults.append(f"{path}: expected a map")
            return
        inner = kind[5:-1].split(", ", 1)[1]
        for k, v in value.items():
            check(v, inner, f"{path}.{k}", faults)
        return
    primitive = {"str": (str,), "int": (int,), "bool": (bool,), "float": (int, float), "object": (str, int, float, dict, list)}
    if kind in primitive:
        if not isinstance(value, primitive[kind]) or (kind == "int" and isinstance(value, bool)):
            faults.append(f"{path}: expected {kind}, not {value!r}")
        return
    cls = getattr(k8s, kind)
    if not isinstance(value, dict):
        faults.append(f"{path}: expected a {kind} object")
        return
    by_name = {name: attr for attr, name in cls.attribute_map.items()}
    for key in value:
        if key not in by_name:
            faults.append(f"{path}.{key}: no such field in {kind}")
    for attr, name in cls.attribute_map.items():
        if name in value:
            check(value[name], cls.openapi_types[attr], f"{path}.{name}", faults)
            leaf = cls.openapi_types[attr] in primitive
            fault = model_fault(cls, attr, value[name]) if leaf else None
        else:
            fault = model_fault(cls, attr, None)
        if fault:
            faults.append(f"{path}.{name}: {fault}")


def pod_rules(name, pod, faults):
    """The restricted Pod Security Standard, and the service's own needs."""
    sc = pod.get("securityContext", {})
    for key in ("hostNetwork", "hostPID", "hostIPC"):
        if pod.get(key):
            faults.append(f"{name}: {key} is not allowed")
    for v in pod.get("volumes", []):
        if set(v) - {"name", "emptyDir", "configMap", "secret", "projected", "downwardAPI", "persistentVolumeClaim", "ephemeral", "csi"}:
            faults.append(f"{name}: volume {v.get('name')} is of a kind the restricted policy refuses")
    for c in pod.get("containers", []):
        where = f"{name}: container {c.get('name')}"
        csc = c.get("securityContext", {})
        if not (csc.get("runAsNonRoot", sc.get("runAsNonRoot")) is True):
            faults.append(f"{where}: runAsNonRoot must be true")
        user = csc.get("runAsUser", sc.get("runAsUser"))
        if not isinstance(user, int) or user == 0:
            faults.append(f"{where}: runAsUser must be a numeric user other than 0")
        if csc.get("allowPrivilegeEscalation") is not False:
            faults.append(f"{where}: allowPrivilegeEscalation must be false")
        if csc.get("privileged"):
            faults.append(f"{where}: privileged is not allowed")
        caps = csc.get("capabilities", {})
        if "ALL" not in caps.get("drop", []):
            faults.append(f"{where}: capabilities must drop ALL")
        if set(caps.get("add", [])) - {"NET_BIND_SERVICE"}:
            faults.append(f"{where}: capabilities may add only NET_BIND_SERVICE")
        seccomp = csc.get("seccompProfile", sc.get("seccompProfile", {})).get("type")
        if seccomp not in ("RuntimeDefault", "Localhost"):
            faults.append(f"{where}: seccompProfile must be RuntimeDefault or Localhost")
        if csc.get("readOnlyRootFilesystem") is not True:
            faults.append(f"{where}: readOnlyRootFilesystem must be true")
        live, ready = c.get("livenessProbe", {}).get("httpGet", {}), c.get("readinessProbe", {}).get("httpGet", {})
        if not live or not ready or live.get("path") == ready.get("path"):
            faults.append(f"{where}: liveness and readiness must be HTTP probes of endpoints of their own")
        if not c.get("lifecycle", {}).get("preStop"):
            faults.append(f"{where}: a preStop delay keeps new connections coming while the pod leaves the Service")


def main():
    manifest = sys.argv[1]
    dockerfile = sys.argv[2] if len(sys.argv) > 2 else None
    faults = []
    docs = [d for d in yaml.safe_load_all(open(manifest)) if d]
    by_kind = {}
    for i, doc in enumerate(docs):
        key = (doc.get("apiVersion"), doc.get("kind"))
        if key not in MODELS:
            faults.append(f"document {i}: {key[0]} {key[1]} is not a kind this check knows")
            continue
        name = f"{key[1]} {doc.get('metadata', {}).get('name')}"
        check(doc, MODELS[key].__name__, name, faults)
        by_kind.setdefault(key[1], []).append(doc)
    deployments = by_kind.get("Deployment", [])
    for d in deployments:
        name = f"Deployment {d['metadata']['name']}"
        pod = d.get("spec", {}).get("template", {}).get("spec", {})
        pod_rules(name, pod, faults)
        labels = d.get("spec", {}).get("template", {}).get("metadata", {}).get("labels", {})
        scaled = [h for h in by_kind.get("HorizontalPodAutoscaler", []) if h.get("spec", {}).get("scaleTargetRef", {}).get("name") == d["metadata"]["name"]]
        if scaled and "replicas" in d.get("spec", {}):
            faults.append(f"{name}: replicas beside an autoscaler: each apply resets the autoscaler's count")
        budgets = [b for b in by_kind.get("PodDisruptionBudget", []) if b.get("spec", {}).get("selector", {}).get("matchLabels", {}).items() <= labels.items()]
        if not budgets:
            faults.append(f"{name}: no PodDisruptionBudget selects its pods")
        if not pod.get("topologySpreadConstraints"):
            faults.append(f"{name}: no topology spread for its pods")
        if dockerfile:
            tags = re.findall(r"build -f deploy/Dockerfile -t (\S+)", open(dockerfile).read())
            images = [c.get("image") for c in pod.get("containers", [])]
            if not tags or any(i not in tags for i in images):
                faults.append(f"{name}: image {images} is not the one the documented build tags ({tags})")
    for f in faults:
        print(f)
    if not faults:
        print(f"{manifest}: {len(docs)} objects conform to the API schema and the deployment's rules")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
