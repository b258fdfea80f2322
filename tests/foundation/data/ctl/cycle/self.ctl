$Include self.ctl
