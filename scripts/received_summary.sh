# Sourced by the demo scripts. show_received DATA prints what kiv-platform
# (its data folder DATA) received in this run: the requests per service and
# path, the analytics events, and each run statistics report. The
# associative array `before` (declared by the caller) may give, per service,
# how many lines of its record were there before the run (missing: none).
show_received() {
  local service file new
  echo "What kiv-platform received in this run (all of it: $1/received/, https://127.0.0.1:18443/):"
  for service in platform product collector httpdns; do
    file=$1/received/$service.jsonl
    [ -f "$file" ] || continue
    new=$(tail -n +"$((${before[$service]:-0} + 1))" "$file")
    [ -n "$new" ] || continue
    echo "  $service:"
    grep -o '"path":"[^"]*"' <<<"$new" | sort | uniq -c | sed 's/"path":"\(.*\)"/\1/; s/^/    /'
    if [ "$service" = collector ]; then
      echo "    events:"
      grep -o '"event":"[^"]*"' <<<"$new" | sort | uniq -c | sed 's/"event":"\(.*\)"/\1/; s/^/      /'
    fi
  done
  # One run statistics report per run: the installer's and its fork copy's.
  grep '/downloader/track' <<<"$(tail -n +"$((${before[platform]:-0} + 1))" "$1/received/platform.jsonl" 2>/dev/null)" |
    while read -r report; do
      echo "  run statistics report:"
      grep -o '"\(product_id\|downstatus\|downcode\|installstatus\|installcode\|closetype\|retry\|prodstartcode\)":[^,}]*' <<<"$report" |
        tr '\n' ' ' | sed 's/^/    /'
      echo
    done || true
}
