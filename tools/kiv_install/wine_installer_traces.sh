# Sourced by the scripts that run the Windows build's installer under Wine
# against the demo platform. forget_run removes what a run leaves in the
# prefix WINEPREFIX names: the installer's folders and logs, the products'
# installations and records, the .NET Framework stand-in's record (both
# registry views), so that the next run starts as on a fresh machine.
forget_run() {
  local drive=$WINEPREFIX/drive_c key view
  rm -rf "$drive/users/Public/Documents/Tarnwick" "$drive"/users/*/Temp/Tarnwick "$drive"/Program\ Files*/Tarnwick
  for key in 'HKLM\Software\Tarnwick' 'HKLM\Software\Microsoft\NET Framework Setup\NDP\v4'; do
    for view in 32 64; do wine reg delete "$key" /f /reg:$view >/dev/null 2>&1 || true; done
  done
}
